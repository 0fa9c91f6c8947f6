#pragma once

#include <string>

namespace nimbra {

// Names the calling thread. Linux keeps at most 15 characters; longer names are cut so the
// call never fails.
void setCurrentThreadName(const std::string& name);
std::string currentThreadName();

} // namespace nimbra
