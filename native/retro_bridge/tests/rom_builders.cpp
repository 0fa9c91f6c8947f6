#include "rom_builders.h"

#include <cstdio>
#include <map>
#include <stdexcept>

namespace rom_builders {

namespace {

// A very small assembler helper: raw bytes, labels, relative and absolute fix-ups.
class Asm {
public:
    explicit Asm(uint32_t origin) : origin_(origin) {}
    Asm &b(std::initializer_list<uint8_t> bytes)
    {
        code_.insert(code_.end(), bytes);
        return *this;
    }
    Asm &label(const std::string &name)
    {
        labels_[name] = origin_ + static_cast<uint32_t>(code_.size());
        return *this;
    }
    // Opcode followed by an 8-bit displacement from the end of the instruction.
    Asm &rel8(uint8_t opcode, const std::string &target)
    {
        code_.push_back(opcode);
        fixups_.push_back({code_.size(), target, false});
        code_.push_back(0);
        return *this;
    }
    // Opcode followed by a little-endian 16-bit address.
    Asm &abs16(uint8_t opcode, const std::string &target)
    {
        code_.push_back(opcode);
        fixups_.push_back({code_.size(), target, true});
        code_.push_back(0);
        code_.push_back(0);
        return *this;
    }
    uint32_t address(const std::string &name) const { return labels_.at(name); }
    std::vector<uint8_t> finish()
    {
        for (const Fixup &f : fixups_) {
            const uint32_t target = labels_.at(f.label);
            if (f.absolute) {
                code_[f.at] = static_cast<uint8_t>(target & 0xFF);
                code_[f.at + 1] = static_cast<uint8_t>(target >> 8);
            } else {
                const int32_t next = static_cast<int32_t>(origin_ + f.at + 1);
                const int32_t delta = static_cast<int32_t>(target) - next;
                if (delta < -128 || delta > 127)
                    throw std::logic_error("branch out of range");
                code_[f.at] = static_cast<uint8_t>(static_cast<int8_t>(delta));
            }
        }
        return code_;
    }

private:
    struct Fixup {
        size_t at;
        std::string label;
        bool absolute;
    };
    uint32_t origin_;
    std::vector<uint8_t> code_;
    std::map<std::string, uint32_t> labels_;
    std::vector<Fixup> fixups_;
};

void put(std::vector<uint8_t> &rom, size_t at, const std::vector<uint8_t> &bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        rom[at + i] = bytes[i];
}

} // namespace

std::vector<uint8_t> gameBoyRom()
{
    std::vector<uint8_t> rom(0x8000, 0x00);
    put(rom, 0x100, {0x00, 0xC3, 0x50, 0x01}); // nop; jp 0x0150
    const char title[] = "ORVANE TEST";
    for (size_t i = 0; i + 1 < sizeof title; ++i)
        rom[0x134 + i] = static_cast<uint8_t>(title[i]);
    rom[0x147] = 0x03; // MBC1 + RAM + battery
    rom[0x148] = 0x00; // 32 KiB
    rom[0x149] = 0x02; // 8 KiB RAM
    rom[0x14A] = 0x01;

    Asm a(0x150);
    a.b({0xF3})                    // di
        .b({0x31, 0xFE, 0xFF})     // ld sp,0xFFFE
        .b({0x3E, 0x0A})           // ld a,0x0A
        .b({0xEA, 0x00, 0x00})     // ld (0x0000),a   enable cartridge RAM
        .b({0x21, 0x01, 0xA0})     // ld hl,0xA001    signature byte
        .b({0x7E})                 // ld a,(hl)
        .b({0xFE, 0x5A})           // cp 0x5A
        .rel8(0x28, "known")       // jr z            fresh RAM holds no signature:
        .b({0x36, 0x5A})           // ld (hl),0x5A      write it
        .b({0x21, 0x00, 0xA0})     // ld hl,0xA000
        .b({0x36, 0x00})           // ld (hl),0         and start counting at 0
        .label("known")
        .b({0x21, 0x00, 0xA0})     // ld hl,0xA000
        .b({0x34})                 // inc (hl)        boot counter
        .label("vblank")
        .b({0xF0, 0x44})           // ldh a,(LY)
        .b({0xFE, 0x90})           // cp 144
        .rel8(0x20, "vblank")      // jr nz
        .b({0xAF})                 // xor a
        .b({0xE0, 0x40})           // ldh (LCDC),a    LCD off
        .b({0x21, 0x00, 0x80})     // ld hl,0x8000    tile 0
        .b({0x06, 0x10})           // ld b,16
        .b({0x3E, 0xF0})           // ld a,0xF0       left half colour 3, right half colour 0
        .label("tile")
        .b({0x22})                 // ld (hl+),a
        .b({0x05})                 // dec b
        .rel8(0x20, "tile")        // jr nz
        .b({0x21, 0x00, 0x98})     // ld hl,0x9800    background map
        .b({0x01, 0x00, 0x04})     // ld bc,0x0400
        .label("map")
        .b({0xAF})                 // xor a
        .b({0x22})                 // ld (hl+),a
        .b({0x0B})                 // dec bc
        .b({0x78})                 // ld a,b
        .b({0xB1})                 // or c
        .rel8(0x20, "map")         // jr nz
        .b({0x3E, 0x91})           // ld a,0x91
        .b({0xE0, 0x40})           // ldh (LCDC),a    LCD on, background on
        .label("main")
        .b({0x3E, 0x10})           // ld a,0x10       select the action buttons
        .b({0xE0, 0x00})           // ldh (P1),a
        .b({0xF0, 0x00})           // ldh a,(P1)
        .b({0xF0, 0x00})           // ldh a,(P1)
        .b({0xE6, 0x01})           // and 1           A (0 = pressed)
        .rel8(0x20, "released")    // jr nz
        .b({0x3E, 0x1B})           // ld a,0x1B       inverted palette
        .rel8(0x18, "store")       // jr
        .label("released")
        .b({0x3E, 0xE4})           // ld a,0xE4       normal palette
        .label("store")
        .b({0xE0, 0x47})           // ldh (BGP),a
        .rel8(0x18, "main");       // jr main
    put(rom, 0x150, a.finish());

    uint8_t header = 0;
    for (size_t i = 0x134; i <= 0x14C; ++i)
        header = static_cast<uint8_t>(header - rom[i] - 1);
    rom[0x14D] = header;
    uint16_t global = 0;
    for (size_t i = 0; i < rom.size(); ++i)
        if (i != 0x14E && i != 0x14F)
            global = static_cast<uint16_t>(global + rom[i]);
    rom[0x14E] = static_cast<uint8_t>(global >> 8);
    rom[0x14F] = static_cast<uint8_t>(global & 0xFF);
    return rom;
}

std::vector<uint8_t> nesRom()
{
    std::vector<uint8_t> rom(16 + 0x4000 + 0x2000, 0x00);
    put(rom, 0, {'N', 'E', 'S', 0x1A, 0x01, 0x01, 0x00, 0x00});

    Asm a(0xC000);
    a.label("reset")
        .b({0x78, 0xD8})                   // sei; cld
        .b({0xA2, 0xFF, 0x9A})             // ldx #$FF; txs
        .b({0xA9, 0x00})                   // lda #0
        .b({0x8D, 0x00, 0x20})             // sta PPUCTRL
        .b({0x8D, 0x01, 0x20})             // sta PPUMASK (rendering off: the backdrop shows)
        .label("warm1")
        .b({0x2C, 0x02, 0x20})             // bit PPUSTATUS
        .rel8(0x10, "warm1")               // bpl
        .label("warm2")
        .b({0x2C, 0x02, 0x20})
        .rel8(0x10, "warm2")
        .label("main")
        .b({0xA9, 0x01, 0x8D, 0x16, 0x40}) // strobe the pad
        .b({0xA9, 0x00, 0x8D, 0x16, 0x40})
        .b({0xAD, 0x16, 0x40})             // lda $4016 (A first)
        .b({0x29, 0x01})                   // and #1
        .rel8(0xF0, "up")                  // beq
        .b({0xA0, 0x16})                   // ldy #$16 red
        .rel8(0xD0, "store")               // bne
        .label("up")
        .b({0xA0, 0x21})                   // ldy #$21 light blue
        .label("store")
        .b({0x2C, 0x02, 0x20})             // wait for vertical blank
        .rel8(0x10, "store")
        .b({0xA9, 0x3F, 0x8D, 0x06, 0x20}) // PPUADDR = $3F00
        .b({0xA9, 0x00, 0x8D, 0x06, 0x20})
        .b({0x8C, 0x07, 0x20})             // sty PPUDATA
        .b({0xA9, 0x00, 0x8D, 0x06, 0x20}) // PPUADDR = $0000
        .b({0x8D, 0x06, 0x20})
        .abs16(0x4C, "main")               // jmp main
        .label("nmi")
        .b({0x40});                        // rti
    const uint32_t nmi = a.address("nmi");
    const uint32_t reset = a.address("reset");
    put(rom, 16, a.finish());
    const size_t vectors = 16 + 0x3FFA;
    put(rom, vectors, {static_cast<uint8_t>(nmi), static_cast<uint8_t>(nmi >> 8), static_cast<uint8_t>(reset),
                       static_cast<uint8_t>(reset >> 8), static_cast<uint8_t>(nmi), static_cast<uint8_t>(nmi >> 8)});
    return rom;
}

std::vector<uint8_t> gbaRom()
{
    std::vector<uint8_t> rom(0x200, 0x00);
    auto word = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            rom[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    word(0x00, 0xEA00002E); // b 0xC0
    const char title[] = "ORVANETEST";
    for (size_t i = 0; i + 1 < sizeof title; ++i)
        rom[0xA0 + i] = static_cast<uint8_t>(title[i]);
    put(rom, 0xAC, {'A', 'O', 'R', 'E', '0', '1'});
    rom[0xB2] = 0x96;
    uint8_t check = 0;
    for (size_t i = 0xA0; i <= 0xBC; ++i)
        check = static_cast<uint8_t>(check - rom[i]);
    rom[0xBD] = static_cast<uint8_t>(check - 0x19);
    const uint32_t code[] = {
        0xE3A00301, // mov r0,#0x04000000
        0xE3A01B01, // mov r1,#0x400
        0xE2811003, // add r1,r1,#3     mode 3, background 2
        0xE1C010B0, // strh r1,[r0]
        0xE3A00406, // mov r0,#0x06000000
        0xE3A0101F, // mov r1,#0x1F     red
        0xE3A02C96, // mov r2,#0x9600   240 x 160 pixels
        0xE0C010B2, // strh r1,[r0],#2
        0xE2522001, // subs r2,r2,#1
        0x1AFFFFFC, // bne (back to strh)
        0xEAFFFFFE, // b .
    };
    for (size_t i = 0; i < sizeof code / sizeof code[0]; ++i)
        word(0xC0 + i * 4, code[i]);
    return rom;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace rom_builders
