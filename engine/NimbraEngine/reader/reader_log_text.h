#pragma once

#include <string>

// How the network byte reader writes numbers into its log lines.
namespace nimbra::ReaderLogText {

// The shortest form of the number, with ".0" added to a whole number ("2.0", "0.25").
std::string decimal(double value);
// One digit after the point ("2.0", "0.3").
std::string oneDecimal(double value);

} // namespace nimbra::ReaderLogText
