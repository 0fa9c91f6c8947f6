// Generators of tiny test ROMs written from scratch (no copyrighted bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rom_builders {

// Game Boy ROM (32 KiB, MBC1 with battery-backed 8 KiB RAM, valid header checksum). It draws
// a checkerboard, shows it inverted while button A is held, and counts its boots in the
// first byte of the save memory.
std::vector<uint8_t> gameBoyRom();

// iNES ROM (mapper 0): the backdrop is light blue, red while button A of pad 1 is held.
std::vector<uint8_t> nesRom();

// Game Boy Advance ROM: fills the mode-3 screen with red.
std::vector<uint8_t> gbaRom();

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

} // namespace rom_builders
