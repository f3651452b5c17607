#pragma once
#include <filesystem>
#include <string>

namespace shop {

// Log lines go to standard error and to a file in the data folder; never to standard
// output, which belongs to the automation channel.
void setUpLogging(const std::filesystem::path& logFile, const std::string& level);

}  // namespace shop
