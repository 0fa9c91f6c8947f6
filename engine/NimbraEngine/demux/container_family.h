#pragma once

#include <set>
#include <string>

namespace nimbra {

// The demuxer's input format name is a comma-separated list ("matroska,webm"); an entry must
// match exactly.
bool isMatroskaFamily(const std::string& formatName);
bool isAVIFamily(const std::string& formatName);
// True when one non-empty entry of the list equals `name`.
bool formatNameListContains(const std::string& formatName, const std::string& name);
// Codecs whose timestamps the demuxer keeps on FourCC-carried streams: H.264, HEVC and AV1.
const std::set<int>& fourCCTimestampExemptCodecs();

} // namespace nimbra
