#pragma once
// A report that "MakeReport" makes: it reads the page's statistics (a JSON text) and writes one file
// at the page's path, a chart picture or a row table as the extension asks.

namespace Panekit {
class IWindowRender;
}

class IReport {
  public:
    virtual ~IReport() = default;
    // The page's data text; false when a key the report needs is missing or malformed.
    virtual bool ParseData(const char* data) = 0;
    // `path` is the page's path unchanged, `extension` the tail of its file-name part from the last
    // '.' (".bmp", ".csv", ".xls"), or the whole file-name part without a '.'.
    virtual bool MakeReport(int nTimeType, int nDirectionStat, int nShapeType, const char* path,
                            const char* extension) = 0;
    // A chart picture made off the component thread draws with this painter (of a view the report's
    // maker holds for it) instead of the display's first view's, which only that thread may use.
    // Reports that draw nothing ignore it.
    virtual void DrawWith(Panekit::IWindowRender* painter) { (void)painter; }
};
