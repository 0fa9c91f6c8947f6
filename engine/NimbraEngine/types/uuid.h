#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

// A random (version 4) UUID, printed in the canonical upper-case 8-4-4-4-12 form.
struct Uuid {
    std::array<uint8_t, 16> bytes{};

    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text); // either case accepted
    std::string toString() const;

    auto operator<=>(const Uuid&) const = default;
};

} // namespace nimbra
