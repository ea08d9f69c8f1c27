#pragma once
// The reactor's console command "ntf": offered to the console component ("Console", class "Local")
// when one exists; it switches the socket flow dump and prints the dumps, help and banner.
namespace General {
namespace Manager {
class IConsole;
}
namespace NetFramework {

// Gets the console component and registers "ntf" with it; false (logged) when there is none.
bool InitConsoleDebug();
void RegisterConsoleDebugCmd(Manager::IConsole* console);
// The command, with the words that follow "ntf". Always 0.
int OnConsole(int argc, char** argv);
void Usage();
// The banner every pool prints when it starts.
void Version();

}  // namespace NetFramework
}  // namespace General
