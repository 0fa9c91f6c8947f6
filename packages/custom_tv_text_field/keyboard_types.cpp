#include "keyboard_types.h"

#include <array>

namespace orvane {
namespace {

template <std::size_t N>
QString named(const char* prefix, const std::array<const char*, N>& names, int index)
{
    return QLatin1String(prefix) + QLatin1String(names.at(static_cast<std::size_t>(index)));
}

} // namespace

QString textForm(KeyboardLayoutVariant value)
{
    static constexpr std::array<const char*, 3> names{"qwerty", "azerty", "qwertz"};
    return named("KeyboardLayoutVariant.", names, static_cast<int>(value));
}

QString textForm(KeyboardType value)
{
    static constexpr std::array<const char*, 2> names{"alphabetic", "numeric"};
    return named("KeyboardType.", names, static_cast<int>(value));
}

QString textForm(TvKeyboardStyle value)
{
    static constexpr std::array<const char*, 4> names{"native", "classic", "glass", "docked"};
    return named("KeyboardStyle.", names, static_cast<int>(value));
}

QString textForm(InputPurpose value)
{
    static constexpr std::array<const char*, 7> names{"text", "search", "url", "email", "username", "password", "numeric"};
    return named("InputPurpose.", names, static_cast<int>(value));
}

QString textForm(TextFieldType value)
{
    static constexpr std::array<const char*, 7> names{"email", "password", "number", "phone", "other", "username", "url"};
    return named("TextFieldType.", names, static_cast<int>(value));
}

} // namespace orvane
