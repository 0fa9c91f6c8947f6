#include "app/util/retro_pad_buttons.h"

namespace orvane {

namespace {
struct ButtonInfo {
    RetroPadButton button;
    int code;
    const char* label;
};
constexpr ButtonInfo kButtons[] = {
    {RetroPadButton::a, 8, "A"},        {RetroPadButton::x, 9, "X"},         {RetroPadButton::select, 2, "Select"},
    {RetroPadButton::start, 3, "Start"}, {RetroPadButton::up, 4, "Up"},       {RetroPadButton::down, 5, "Down"},
    {RetroPadButton::left, 6, "Left"},  {RetroPadButton::right, 7, "Right"}, {RetroPadButton::b, 0, "B"},
    {RetroPadButton::y, 1, "Y"},        {RetroPadButton::l1, 10, "L1"},      {RetroPadButton::r1, 11, "R1"},
    {RetroPadButton::l2, 12, "L2"},     {RetroPadButton::r2, 13, "R2"},      {RetroPadButton::l3, 14, "L3"},
    {RetroPadButton::r3, 15, "R3"},
};
} // namespace

int retroPadButtonCode(RetroPadButton button)
{
    for (const auto& b : kButtons)
        if (b.button == button)
            return b.code;
    return -1;
}

QString retroPadButtonLabel(RetroPadButton button)
{
    for (const auto& b : kButtons)
        if (b.button == button)
            return QString::fromLatin1(b.label);
    return {};
}

std::optional<RetroPadButton> retroPadButtonFromCode(int code)
{
    for (const auto& b : kButtons)
        if (b.code == code)
            return b.button;
    return std::nullopt;
}

} // namespace orvane
