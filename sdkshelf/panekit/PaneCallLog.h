#pragma once
// What callers asked of the drawing objects and elements, one line per call with its arguments,
// for tests: "DrawLine(clip 0 0 320 180, 10 10, 100 10, 0, 2, 255 0 0 1)". Texts are quoted, pens
// show their colour, size and font, device contexts are left out. Calls come from any thread. With
// PANEKIT_CALL_LOG set, every line also goes to the file it names, for tests of a running host.
#include <mutex>
#include <sstream>
#include <string>

#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class PaneCallLog {
  public:
    template <class... A>
    static void Add(const char* operation, const A&... arguments) {
        std::ostringstream line;
        line << operation << '(';
        const char* separator = "";
        ((line << separator, Put(line, arguments), separator = ", "), ...);
        (void)separator;  // calls without arguments
        line << ')';
        Append(line.str());
    }
    // Every line so far, each ending in a newline.
    static std::string Text();
    static void Clear();

  private:
    static void Append(const std::string& line);
    static void Put(std::ostringstream& out, const wpPoint& point) { out << point.x << ' ' << point.y; }
    static void Put(std::ostringstream& out, const wpColor& c) {
        out << c.red << ' ' << c.green << ' ' << c.blue << ' ' << c.alpha;
    }
    static void Put(std::ostringstream& out, const wpRect* r);
    static void Put(std::ostringstream& out, const wpRect& r) { Put(out, &r); }
    static void Put(std::ostringstream& out, const wpPen* pen);
    static void Put(std::ostringstream& out, const char* text);
    static void Put(std::ostringstream& out, const std::string& text) { Put(out, text.c_str()); }
    static void Put(std::ostringstream& out, const void* pointer) { out << (pointer == nullptr ? "null" : "data"); }
    template <class T>
    static void Put(std::ostringstream& out, const T& value) {
        out << value;
    }
};

}  // namespace Panekit
