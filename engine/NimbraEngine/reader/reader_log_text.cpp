#include "reader/reader_log_text.h"

#include <cstdio>
#include <sstream>

namespace nimbra::ReaderLogText {

std::string decimal(double value)
{
    std::ostringstream out;
    out << value;
    std::string text = out.str();
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string oneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace nimbra::ReaderLogText
