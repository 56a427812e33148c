// A file on disk as a ByteFile. The path is GBK; it reaches the system through
// the wide API. A replacement is written to a temporary file in the same
// directory and then renamed over the file, so the file is always whole; when
// that cannot be done (another program holds the file open without delete
// sharing), the bytes are written over the file's own and it is cut to their
// length.
#pragma once

#include <string>

#include "platform/byte_file.h"

namespace fr::win32 {

class Win32ByteFile : public ByteFile {
public:
    explicit Win32ByteFile(std::string gbkPath);

    ByteFileRead readAll(std::string& bytes) override;
    bool replaceAll(std::string_view bytes) override;

private:
    bool overwriteInPlace(std::string_view bytes);

    std::wstring path_;
    std::wstring directory_;
};

}  // namespace fr::win32
