#pragma once
// PageApiReference: the page API of the install folder as a Markdown text. It reads the page
// methods a bus plugin holds once its components are loaded (names, overloads with their parameter
// names and types, the component each comes from), the page events the components send (from the
// calls of the event helper in the sources) and the host's own dialog events.
#include <map>
#include <string>
#include <vector>

#include "framework/MethodRegistry.h"

class PageApiReference {
  public:
    struct Parameter {
        std::string name;
        std::string type;
    };
    struct Overload {
        std::string component;
        int level = 0;
        std::vector<Parameter> parameters;
    };
    struct Method {
        std::string name;
        std::vector<Overload> overloads;
    };
    struct Event {
        std::string name;
        std::string source;
        std::vector<std::string> params;
    };
    struct Note {
        std::string source;
        std::vector<std::string> params;
        std::string meaning;
    };

    // Every method of the registry; `hostProgram` is the file whose methods are the bus's own.
    void ReadMethods(const Foundation::MethodRegistry& methods, const std::string& hostProgram);
    // The registry once the page declared the older web type: the overloads it gained and those that
    // were replaced, against what ReadMethods read.
    void ReadOlderPageMethods(const Foundation::MethodRegistry& methods, const std::string& hostProgram);
    // Page events sent through FirePageEvent with a literal name in the .cpp files below `sourceRoot`
    // (tests and build folders left out), in the order of the files and lines.
    void ScanPageEvents(const std::string& sourceRoot);
    // The events the host sends when a file or folder dialog ends.
    void ReadDialogEvents();
    // The one-line descriptions kept beside the code, in the .cpp files below `sourceRoot`:
    //   // Page method "Name": what it does and what its result means.
    //   // Page event "Name" {key, key}: when it comes and what it carries.
    // An event described this way is listed even when the scan does not see it sent.
    void ReadNotes(const std::string& sourceRoot);

    std::string Markdown() const;

  private:
    static std::string ComponentOf(const void* object, const std::string& hostProgram);
    static std::vector<Parameter> ParametersOf(Foundation::IComInterface& method);

    static std::vector<Method> MethodsOf(const Foundation::MethodRegistry& methods, const std::string& hostProgram);

    std::vector<Method> methods_;
    std::vector<Method> olderAdded_;
    std::vector<Method> olderReplaced_;
    std::vector<Event> pageEvents_;
    std::vector<Event> dialogEvents_;
    std::map<std::string, Note> methodNotes_;
    std::map<std::string, Note> eventNotes_;
    std::map<std::string, Note> olderNotes_;
};
