#pragma once
// Path splitting in place; a separator is '\' or '/'.

// Behind the last separator, or the path itself; null for a null path.
char* GetFileNamePart(char* path);
// The file-name part's extension (dot included), or the file-name part when it has none.
char* GetFileExtensionPart(char* path);
// Removes one trailing separator, cuts the path at its last separator (the folder stays in the
// buffer) and returns the file-name part.
char* SplitPathInPlace(char* path);
