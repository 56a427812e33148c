// A ByteFile held in memory, with the failures of a real file on request.
#pragma once

#include <optional>
#include <string>

#include "platform/byte_file.h"

namespace fr {

class MemoryByteFile : public ByteFile {
public:
    MemoryByteFile() = default;  // a file that does not exist yet
    explicit MemoryByteFile(std::string content) : content_(std::move(content)) {}

    ByteFileRead readAll(std::string& bytes) override;
    bool replaceAll(std::string_view bytes) override;

    bool exists() const { return content_.has_value(); }
    // The content; empty when the file does not exist.
    const std::string& content() const;
    int replaceCount() const { return replaceCount_; }

    // Fault injection: reads that fail, replacements that fail.
    bool failReads = false;
    bool failReplaces = false;

private:
    std::optional<std::string> content_;
    int replaceCount_ = 0;
};

}  // namespace fr
