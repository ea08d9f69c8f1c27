#pragma once
// PageApiReference: the page API of the install folder as a Markdown text. It reads the page
// methods a bus plugin holds once its components are loaded (names, overloads with their parameter
// names and types, the component each comes from), the page events the components send (from the
// calls of the event helper in the sources) and the host's own dialog events.
#include <map>
#include <ostream>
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
    // The note of one overload: its parameters' names in order, each with a type or "" for any.
    struct OverloadNote {
        std::vector<Parameter> parameters;
        std::string meaning;
    };
    using OverloadNotes = std::multimap<std::string, OverloadNote>;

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
    //   // Page method "Name" (name, name type): what the overload with these parameters does; a
    //   //   name may carry the type (text, number, boolean, object) where overloads differ only there.
    //   // Page event "Name" {key, key}: when it comes and what it carries.
    // An event described this way is listed even when the scan does not see it sent.
    void ReadNotes(const std::string& sourceRoot);

    std::string Markdown() const;
    // Every method read (the older interface's added overloads marked "older") as styled JSON:
    // [{"name", "overloads": [{"component", "level", "older", "parameters": [{"name", "type"}]}]}].
    std::string MethodListJson() const;

  private:
    static std::string ComponentOf(const void* object, const std::string& hostProgram);
    static std::vector<Parameter> ParametersOf(Foundation::IComInterface& method);

    static std::vector<Method> MethodsOf(const Foundation::MethodRegistry& methods, const std::string& hostProgram);
    // The meaning of one row of a method table: the overload's own note, else the method's note on
    // its first row and a pointer to it on the others.
    static std::string MeaningOf(const Method& method, const Overload& overload,
                                 const std::map<std::string, Note>& notes,
                                 const OverloadNotes& overloadNotes);
    static void WriteMethodRows(std::ostream& out, const std::vector<Method>& methods,
                                const std::map<std::string, Note>& notes, const OverloadNotes& overloadNotes);

    std::vector<Method> methods_;
    std::vector<Method> olderAdded_;
    std::vector<Method> olderReplaced_;
    std::vector<Event> pageEvents_;
    std::vector<Event> dialogEvents_;
    std::map<std::string, Note> methodNotes_;
    std::map<std::string, Note> eventNotes_;
    std::map<std::string, Note> olderNotes_;
    // Notes of one overload by the method's name, in the order of the sources.
    OverloadNotes methodOverloadNotes_;
    OverloadNotes olderOverloadNotes_;
};
