/*
 * Finds one named section in an ELF file and returns its leading bytes, reading only through pread
 * at explicit offsets. The identification bytes choose word size and byte order, which a Fields
 * reader then applies to the file header and to each section header. The section header table is
 * read in one piece and decoded into Section values. Section names are offsets into the section
 * picked by the names index, and the first section whose name matches is read. Every read is
 * checked against the file size taken once from fstat, and any header that points outside the file
 * raises ENOEXEC.
 */
#include "identity/elf_section.h"

#include "text/error.h"
#include "files/fd.h"
#include "text/text.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorvane {
namespace {

constexpr unsigned char kElfMagic[] = {0x7F, 'E', 'L', 'F'};
constexpr int kClass32 = 1, kClass64 = 2;
constexpr int kLittleEndian = 1, kBigEndian = 2;
constexpr std::uint32_t kNoBits = 8;  // SHT_NOBITS: the section has no bytes in the file
// When the file header's names index holds this value, the real index is taken from the link field
// of section 0.
constexpr std::uint32_t kExtendedIndex = 0xFFFF;

[[noreturn]] void NotElf() { ThrowSystemError(ENOEXEC); }

// A file whose headers point outside it is malformed, not merely short.
std::string ReadAt(int fd, std::uint64_t fileSize, std::uint64_t offset, std::uint64_t size)
{
    // Written as a subtraction so offset + size cannot overflow: with fileSize 100 and offset 90,
    // a size of 11 is refused and a size of 10 is read.
    if (offset > fileSize || size > fileSize - offset)
        NotElf();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowSystemError(errno);
        }
        // pread returned no bytes before `size` was reached, so the file ended earlier than its
        // size said.
        if (n == 0)
            NotElf();  // the file shrank under us
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// Reads the numbers of one header in the file's own byte order and word size.
class Fields {
public:
    Fields(std::string_view bytes, bool bigEndian, bool wide) : bytes_(bytes), big_(bigEndian), wide_(wide) {}

    // Assembles `size` bytes from `at`; big-endian takes the first byte as most significant, so
    // bytes 01 02 read as 0x0102, and little-endian reads them as 0x0201.
    std::uint64_t U(std::size_t at, std::size_t size) const
    {
        if (at + size > bytes_.size())
            NotElf();
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t index = big_ ? at + i : at + size - 1 - i;
            value = value << 8 | static_cast<unsigned char>(bytes_[index]);
        }
        return value;
    }
    std::uint64_t U16(std::size_t at) const { return U(at, 2); }
    std::uint64_t U32(std::size_t at) const { return U(at, 4); }
    // A field that is 32 bits wide in ELF32 and 64 bits wide in ELF64.
    std::uint64_t Word(std::size_t at32, std::size_t at64) const { return wide_ ? U(at64, 8) : U(at32, 4); }
    bool Wide() const { return wide_; }

private:
    std::string_view bytes_;
    bool big_;
    bool wide_;
};

struct Section {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

// Offsets follow the ELF section header layout: sh_offset and sh_size at 16 and 20 in ELF32 and at
// 24 and 32 in ELF64; sh_link at 24 or 40.
Section ReadSection(const Fields& f)
{
    Section s;
    s.name = static_cast<std::uint32_t>(f.U32(0));
    s.type = static_cast<std::uint32_t>(f.U32(4));
    s.offset = f.Word(16, 24);
    s.size = f.Word(20, 32);
    s.link = static_cast<std::uint32_t>(f.U32(f.Wide() ? 40 : 24));
    return s;
}

}  // namespace

std::optional<std::string> ReadElfSection(const std::u16string& path, std::string_view name, std::size_t maxBytes)
{
    const int fd = ::open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowSystemError(errno);
    const Fd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowSystemError(errno);
    if (S_ISDIR(st.st_mode))
        ThrowSystemError(EISDIR);
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);

    // Byte 4 of these 16 identification bytes gives the class and byte 5 the byte order; both are
    // checked before any wider header is read.
    const std::string ident = ReadAt(fd, fileSize, 0, 16);
    if (ident.compare(0, 4, reinterpret_cast<const char*>(kElfMagic), 4) != 0)
        NotElf();
    const int elfClass = ident[4], byteOrder = ident[5];
    if ((elfClass != kClass32 && elfClass != kClass64) || (byteOrder != kLittleEndian && byteOrder != kBigEndian))
        NotElf();
    const bool wide = elfClass == kClass64;
    const bool big = byteOrder == kBigEndian;

    // The header offsets below are e_shoff, e_shentsize, e_shnum and e_shstrndx for the chosen
    // class.
    const std::string header = ReadAt(fd, fileSize, 0, wide ? 64 : 52);
    const Fields h(header, big, wide);
    const std::uint64_t tableOffset = h.Word(32, 40);
    const std::uint64_t entrySize = h.U16(wide ? 58 : 46);
    std::uint64_t count = h.U16(wide ? 60 : 48);
    std::uint64_t namesIndex = h.U16(wide ? 62 : 50);
    if (tableOffset == 0)
        return std::nullopt;  // no section headers at all
    // Each entry must be at least the standard section header size, so the fields ReadSection
    // reads lie inside it.
    if (entrySize < (wide ? 64u : 40u))
        NotElf();

    // With many sections the real count and name table index live in section 0.
    const std::string first = ReadAt(fd, fileSize, tableOffset, entrySize);
    const Section zero = ReadSection(Fields(first, big, wide));
    if (count == 0)
        count = zero.size;
    if (namesIndex == kExtendedIndex)
        namesIndex = zero.link;
    // The bound on count keeps count * entrySize within the file size, so the product below cannot
    // overflow; a zero count from both places fails here too.
    if (namesIndex >= count || count > fileSize / entrySize)
        NotElf();

    const std::string table = ReadAt(fd, fileSize, tableOffset, count * entrySize);
    std::vector<Section> sections;
    sections.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        sections.push_back(ReadSection(Fields(std::string_view(table).substr(i * entrySize, entrySize), big, wide)));

    const Section& namesSection = sections[static_cast<std::size_t>(namesIndex)];
    const std::string names = ReadAt(fd, fileSize, namesSection.offset, namesSection.size);
    for (const Section& s : sections) {
        // A name offset past the end of the name table is skipped rather than treated as an error.
        if (s.name >= names.size())
            continue;
        // The view runs to the first NUL; std::string keeps a terminator after its last byte, so
        // the view stops inside the table at the latest.
        const std::string_view sectionName(names.c_str() + s.name);
        if (sectionName != name)
            continue;
        if (s.type == kNoBits)
            return std::nullopt;
        // The declared size is capped at maxBytes before the bounds check, so only the bytes
        // actually read have to lie inside the file.
        return ReadAt(fd, fileSize, s.offset, std::min<std::uint64_t>(s.size, maxBytes));
    }
    return std::nullopt;
}

}  // namespace sorvane
