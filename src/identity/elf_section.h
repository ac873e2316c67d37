#pragma once
// Just enough of the ELF format to find one section by name: the file and
// section headers of 32- and 64-bit files of either byte order.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The first up to `maxBytes` bytes of the section called `name` in the ELF
// file at `path`; nullopt when there is no such section or it takes no space
// in the file. Throws Error with the system's message when the file cannot be
// read, and with ENOEXEC when it is not a well-formed ELF file.
std::optional<std::string> ReadElfSection(const std::u16string& path, std::string_view name, std::size_t maxBytes);

}  // namespace sorvane
