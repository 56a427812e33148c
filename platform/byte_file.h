// A whole file as bytes: read it at once, replace its content. The settings
// file is edited in memory and written back through this.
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
    // Replaces the file's content (creating the file), in one step where the
    // system allows it, so that a reader sees either the old content or the
    // new. When it does not (the file is held open by another program), the
    // new bytes are written over the old in place rather than lost. False
    // when neither worked; a write in place that failed part way may have
    // left the file partly written.
    virtual bool replaceAll(std::string_view bytes) = 0;
};

}  // namespace fr
