#include "login_testdir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

LoginTestFolder::LoginTestFolder() {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "login_test_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::current_path(path_);
}

LoginTestFolder::~LoginTestFolder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

void LoginTestFolder::Write(const std::string& name, const std::vector<std::uint8_t>& data) const {
    fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void LoginTestFolder::Write(const std::string& name, const std::string& text) const { Write(name, LoginBytes(text)); }

bool LoginTestFolder::Read(const std::string& name, std::vector<std::uint8_t>& out) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool LoginTestFolder::Exists(const std::string& name) const { return fs::exists(path_ / name); }

std::vector<std::uint8_t> LoginBytes(const std::string& s) { return {s.begin(), s.end()}; }
