#include "login_testdir.h"

#include <filesystem>

void LoginTestFolder::Write(const std::string& name, const std::vector<std::uint8_t>& data) const {
    TempGameFolder::Write(name, std::string(data.begin(), data.end()));
}

bool LoginTestFolder::Read(const std::string& name, std::vector<std::uint8_t>& out) const {
    if (!Exists(name)) return false;
    std::string bytes = TempGameFolder::Read(name);
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool LoginTestFolder::Exists(const std::string& name) const { return std::filesystem::exists(path() / name); }

std::vector<std::uint8_t> LoginBytes(const std::string& s) { return {s.begin(), s.end()}; }
