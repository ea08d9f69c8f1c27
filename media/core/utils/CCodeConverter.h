#pragma once
// Text conversions at the edges: texts are UTF-8 inside the system; the platform's wide form, UTF-16
// and the ANSI code page appear only where an outside interface wants them.
//
// Each conversion replaces the converter's previous buffer of the kind it writes; the returned pointer
// stays valid until the next conversion of that kind or the converter's destruction.
#include <string>

class CCodeConverter {
  public:
    CCodeConverter() = default;
    ~CCodeConverter();
    CCodeConverter(const CCodeConverter&) = delete;
    CCodeConverter& operator=(const CCodeConverter&) = delete;

    // The platform's wide form (one wchar_t per code point here). Null for a null text.
    wchar_t* Utf8ToWide(const char* text);
    char* WideToUtf8(const wchar_t* text);
    char16_t* Utf8ToUtf16(const char* text);
    char* Utf16ToUtf8(const char16_t* text);
    // bytes receives the byte count including the terminating zero.
    char* Utf8ToAnsi(const char* text, int* bytes = nullptr);
    char* AnsiToUtf8(const char* text);
    // To a code page named as iconv names it ("CP936"), whatever the ANSI code page is.
    char* Utf8ToCodePage(const char* text, const char* charset);

    // The ANSI code page as an iconv name; "CP936" unless set.
    static void SetAnsiCodePage(const std::string& charset);
    static std::string GetAnsiCodePage();

  private:
    char* takeNarrow(const std::string& text);

    char* m_narrow = nullptr;
    wchar_t* m_wide = nullptr;
    char16_t* m_utf16 = nullptr;
};

// False only when the text holds an invalid UTF-8 sequence (overlong forms, surrogates, values above
// U+10FFFF, cut sequences).
bool IsValidUtf8(const char* text);
