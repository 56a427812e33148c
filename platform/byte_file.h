// A whole file as bytes: read it at once, replace it in one step. The settings
// file is edited in memory and written back through this, so a failure half
// way never leaves a file that is neither the old nor the new one.
#pragma once

#include <string>
#include <string_view>

namespace fr {

enum class ByteFileRead {
    ok,       // the bytes are the file's content
    missing,  // no such file; the bytes are empty
    failed,   // the file exists but cannot be read; the bytes are empty
};

class ByteFile {
public:
    virtual ~ByteFile() = default;

    // Reads the whole file into bytes.
    virtual ByteFileRead readAll(std::string& bytes) = 0;
    // Replaces the file's content (creating the file) in one step: a reader
    // sees either the old content or the new, never a mixture. False when the
    // file could not be replaced; it then keeps its old content.
    virtual bool replaceAll(std::string_view bytes) = 0;
};

}  // namespace fr
