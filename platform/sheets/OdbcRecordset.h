#pragma once
// A forward-only, read-only record set over one sheet: row 1 gives the column names, every further
// row up to the last used one is a record whose fields are read as text.
#include <string>
#include <vector>

namespace platform::sheets {

class OdbcDatabase;

class OdbcRecordset {
  public:
    // False when the statement is no SELECT of an existing sheet, or the connection is closed.
    bool Open(const OdbcDatabase& database, const std::string& sql);
    void Close();
    bool IsOpen() const { return open_; }
    int FieldCount() const { return static_cast<int>(names_.size()); }
    const std::string& FieldName(int index) const { return names_[static_cast<std::size_t>(index)]; }
    bool IsEOF() const { return !open_ || current_ >= records_.size(); }
    // False past the last record or for a field out of range.
    bool GetFieldValue(int index, std::string& value) const;
    // False when already past the last record.
    bool MoveNext();

  private:
    bool open_ = false;
    std::vector<std::string> names_;
    std::vector<std::vector<std::string>> records_;
    std::size_t current_ = 0;
};

}  // namespace platform::sheets
