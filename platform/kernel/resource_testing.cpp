// Module files and resource images built by tests, in the layout that the build's
// resource compiler writes and the loader reads (resource_internal.h).
#include <elf.h>

#include <cstring>

#include "platform/kernel/resource_internal.h"
#include "platform/testing.h"
#include "platform/kernel/whole_file.h"

namespace {

// Writes the low byte first, matching Get16 in the reader. The string must already reach past the
// written bytes, as nothing is grown here.
void Put16(std::string& out, size_t at, uint32_t v) {
    out[at] = char(v);
    out[at + 1] = char(v >> 8);
}

void Put32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = char(v >> (8 * i));
}

// Pads with zeros up to the next multiple of `to`: a size of 45 aligned to 4 becomes 48, and 48
// stays 48.
void Align(std::string& out, size_t to) { out.resize((out.size() + to - 1) / to * to, '\0'); }

}  // namespace

namespace plattest {

// Type and name are written as plain numbers and no name texts are stored, so both must be ids
// below 0x10000 for ParseImage to accept the image.
PLATTEST std::string ResourceImage(const std::vector<ModuleResource>& resources) {
    using namespace plat::rsrc;
    std::string image(kHeaderSize + resources.size() * kEntrySize, '\0');
    std::memcpy(image.data(), kImageMagic, 4);
    Put32(image, 8, uint32_t(resources.size()));
    Put32(image, 12, uint32_t(kHeaderSize));
    // The reader checks this offset even with a count of zero, so it must lie within the image.
    Put32(image, 20, uint32_t(kHeaderSize));  // no exports
    for (size_t i = 0; i < resources.size(); ++i) {
        Align(image, 4);  // resource data is at least 2-byte aligned
        // The entry table was reserved in full at the start, so the data can be appended behind
        // it. With two resources the first data begins at 32 + 2 * 24 = 80; if it has 5 bytes, the
        // second begins at 88.
        size_t entry = kHeaderSize + i * kEntrySize;
        Put32(image, entry, resources[i].type);
        Put32(image, entry + 4, resources[i].name);
        Put16(image, entry + 8, resources[i].language);
        Put32(image, entry + 12, uint32_t(image.size()));
        Put32(image, entry + 16, uint32_t(resources[i].data.size()));
        image += resources[i].data;
    }
    // Written last, because the size is known only after all the data has been appended.
    Put32(image, 4, uint32_t(image.size()));
    return image;
}

// Produces just enough of an ELF file for ReadModuleFile: it has sections but no program headers.
// Returns false when the path has no host form or the write fails.
PLATTEST bool WriteModuleFile(const std::u16string& winPath, const std::vector<ModuleResource>& resources) {
    std::string host = HostPath(winPath);
    if (host.empty()) return false;
    // ELF header, the resource section, the section names, the section table.
    static const char kNames[] = "\0.vdlx_rsrc\0.shstrtab";
    // Space for the header comes first and is filled in later, once the section table's position
    // is known. Its 64 bytes also put the image on an 8-byte boundary.
    std::string file(sizeof(Elf64_Ehdr), '\0');
    const size_t imageAt = file.size();
    file += ResourceImage(resources);
    const size_t imageSize = file.size() - imageAt;
    const size_t namesAt = file.size();
    file.append(kNames, sizeof kNames);
    Align(file, 8);
    const size_t tableAt = file.size();

    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_shoff = tableAt;
    eh.e_ehsize = sizeof(Elf64_Ehdr);
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    // Must remain the index of the name section in `sections`, just as e_shnum must equal the
    // array's length.
    eh.e_shstrndx = 2;
    std::memcpy(file.data(), &eh, sizeof eh);

    // Element 0 stays all zero, as ELF reserves the first section header.
    Elf64_Shdr sections[3] = {};
    // Offsets into kNames: the leading zero is at 0, ".vdlx_rsrc" takes 1 to 10 and its terminator
    // 11, so ".shstrtab" starts at 12. Changing a name means changing these numbers.
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_PROGBITS;
    sections[1].sh_flags = SHF_ALLOC;
    sections[1].sh_offset = imageAt;
    sections[1].sh_size = imageSize;
    sections[1].sh_addralign = 8;
    sections[2].sh_name = 12;
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = namesAt;
    sections[2].sh_size = sizeof kNames;
    sections[2].sh_addralign = 1;
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return plat::WriteWholeFile(host, file.data(), file.size(), 0755) == 0;
}

}  // namespace plattest
