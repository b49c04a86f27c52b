#include "tools/roombaker/RoomDescription.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace room {

float FloorPiece::HeightAt(float x, float z) const {
    const auto along = [](float v, float a, float b) { return (v - a) / (b - a); };
    switch (rise) {
        case 'x': return y0 + (y1 - y0) * along(x, x0, x1);
        case 'X': return y0 + (y1 - y0) * along(x, x1, x0);
        case 'z': return y0 + (y1 - y0) * along(z, z0, z1);
        case 'Z': return y0 + (y1 - y0) * along(z, z1, z0);
        default: return y0;
    }
}

float Door::IntoX() const { return into == 'x' ? 1.0f : into == 'X' ? -1.0f : 0.0f; }
float Door::IntoZ() const { return into == 'z' ? 1.0f : into == 'Z' ? -1.0f : 0.0f; }

int Room::PlaneCount() const {
    int n = 0;
    for (const FloorPiece& f : floors) n = std::max(n, f.plane);
    return n;
}

namespace {

// The words of one statement and a cursor over them.
class Statement {
public:
    Statement(std::vector<std::string> words, int line) : words_(std::move(words)), line_(line) {}

    const std::string& Keyword() const { return words_[0]; }
    std::size_t Count() const { return words_.size() - 1; }
    std::string Fail(const std::string& what) const { return "line " + std::to_string(line_) + ": " + what; }

    bool Word(std::string* out) {
        if (next_ >= words_.size()) return false;
        *out = words_[next_++];
        return true;
    }
    bool Number(float* out) {
        std::string w;
        if (!Word(&w)) return false;
        char* end = nullptr;
        const float v = std::strtof(w.c_str(), &end);
        if (end == w.c_str() || *end || !std::isfinite(v)) return false;
        *out = v;
        return true;
    }
    bool Integer(int* out, int lo, int hi) {
        float v = 0;
        if (!Number(&v) || v != std::floor(v) || v < static_cast<float>(lo) || v > static_cast<float>(hi)) return false;
        *out = static_cast<int>(v);
        return true;
    }
    bool Point(Vec3* out) { return Number(&out->x) && Number(&out->y) && Number(&out->z); }
    bool Rgb(Colour* out) { return Integer(&out->r, 0, 255) && Integer(&out->g, 0, 255) && Integer(&out->b, 0, 255); }
    // "+x", "-x", "+z" or "-z" as 'x', 'X', 'z', 'Z'.
    bool Direction(char* out) {
        std::string w;
        if (!Word(&w) || w.size() != 2 || (w[0] != '+' && w[0] != '-') || (w[1] != 'x' && w[1] != 'z')) return false;
        *out = static_cast<char>(w[0] == '+' ? w[1] : std::toupper(static_cast<unsigned char>(w[1])));
        return true;
    }

private:
    std::vector<std::string> words_;
    int line_;
    std::size_t next_ = 1;
};

bool IsName(const std::string& s, std::size_t longest) {
    if (s.empty() || s.size() > longest) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// The client takes every scene object whose first byte (a lone lower-case letter
// upper-cased) is below 'P' for a sector.
bool CountsAsSector(const std::string& name) {
    unsigned char c = static_cast<unsigned char>(name[0]);
    if (name.size() == 1 && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    return c < 'P';
}

bool DoorCode(const std::string& code) {
    if (code.size() == 1 && std::strchr("nseoNSEO", code[0])) return true;
    if (code.empty() || code.size() > 3 || !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
    const int n = std::atoi(code.c_str());
    return n >= 1 && n <= 249;
}

class Parser {
public:
    explicit Parser(Room* room) : r_(*room) {}

    bool Line(Statement& s, std::string* error) {
        const std::string& k = s.Keyword();
        bool ok = false;
        if (k == "room") {
            ok = s.Count() == 1 && s.Word(&r_.name) && IsName(r_.name, 32);
        } else if (k == "view") {
            ok = s.Count() == 2 && s.Number(&r_.nearZ) && s.Number(&r_.farZ) && r_.nearZ > 0 && r_.farZ > r_.nearZ;
        } else if (k == "backdrop") {
            ok = s.Count() == 3 && s.Rgb(&r_.backdrop);
        } else if (k == "ambient") {
            ok = s.Count() == 3 && s.Rgb(&r_.ambient);
        } else if (k == "sun") {
            ok = s.Count() == 6 && s.Point(&r_.sunDirection) && s.Rgb(&r_.sun);
        } else if (k == "material") {
            Material m;
            ok = s.Count() == 4 && s.Word(&m.name) && IsName(m.name, 31) && s.Rgb(&m.colour);
            if (ok && materials_.count(m.name)) return Fail(s, "material " + m.name + " given twice", error);
            if (ok) {
                materials_[m.name] = static_cast<int>(r_.materials.size());
                r_.materials.push_back(m);
            }
        } else if (k == "floor" || k == "ramp") {
            FloorPiece f;
            const bool ramp = k == "ramp";
            ok = s.Count() == (ramp ? 9u : 7u) && s.Integer(&f.plane, 1, 8) && MaterialOf(s, &f.material) &&
                 s.Number(&f.x0) && s.Number(&f.z0) && s.Number(&f.x1) && s.Number(&f.z1) && s.Number(&f.y0) &&
                 (ramp ? s.Number(&f.y1) && s.Direction(&f.rise) : (f.y1 = f.y0, true)) && f.x0 < f.x1 && f.z0 < f.z1;
            if (ok) r_.floors.push_back(f);
        } else if (k == "box") {
            Box b;
            ok = s.Count() == 8 && s.Word(&b.name) && IsName(b.name, 31) && MaterialOf(s, &b.material) &&
                 s.Point(&b.lo) && s.Point(&b.hi) && b.lo.x < b.hi.x && b.lo.y < b.hi.y && b.lo.z < b.hi.z;
            if (ok) r_.boxes.push_back(b);
        } else if (k == "sector") {
            Sector c;
            std::string letter;
            ok = s.Count() == 6 && s.Word(&letter) && letter.size() == 1 && letter[0] >= 'A' && letter[0] < 'P' &&
                 s.Number(&c.x0) && s.Number(&c.z0) && s.Number(&c.x1) && s.Number(&c.z1) && s.Number(&c.y) &&
                 c.x0 < c.x1 && c.z0 < c.z1;
            if (ok) {
                c.letter = letter[0];
                r_.sectors.push_back(c);
            }
        } else if (k == "camera") {
            Camera c;
            std::string letter;
            ok = s.Count() == 8 && s.Word(&letter) && letter.size() == 1 && letter[0] >= 'A' && letter[0] < 'P' &&
                 s.Point(&c.position) && s.Point(&c.target) && s.Number(&c.fovDegrees) && c.fovDegrees > 1 &&
                 c.fovDegrees < 170;
            if (ok) {
                c.letter = letter[0];
                r_.cameras.push_back(c);
            }
        } else if (k == "light") {
            Light l;
            ok = s.Count() == 8 && s.Word(&l.name) && IsName(l.name, 31) && s.Point(&l.position) && s.Rgb(&l.colour) &&
                 s.Number(&l.radius) && l.radius > 0;
            if (ok) r_.lights.push_back(l);
        } else if (k == "scene") {
            ok = s.Count() == 1 && s.Word(&r_.scenePack) && (r_.scenePack == "GFX" || r_.scenePack == "GFX4");
        } else if (k == "extra") {
            ExtraModel x;
            ok = s.Count() == 8 && s.Word(&x.name) && IsName(x.name, 31) && MaterialOf(s, &x.material) &&
                 s.Point(&x.lo) && s.Point(&x.hi) && x.lo.x < x.hi.x && x.lo.y < x.hi.y && x.lo.z < x.hi.z;
            if (ok) r_.extras.push_back(x);
        } else if (k == "dummy") {
            Dummy d;
            ok = s.Count() == 4 && s.Word(&d.name) && IsName(d.name, 31) && s.Point(&d.position);
            if (ok) r_.dummies.push_back(d);
        } else if (k == "door") {
            Door d;
            std::string side;
            ok = s.Count() == 10 && s.Integer(&d.number, 1, 100) && s.Integer(&d.style, 0, 9) && s.Word(&side) &&
                 (side == "D" || side == "I") && s.Word(&d.code) && DoorCode(d.code) && s.Point(&d.base) &&
                 s.Number(&d.width) && s.Number(&d.height) && s.Direction(&d.into) && d.width > 0 && d.height > 0;
            if (ok) {
                d.side = side[0];
                r_.doors.push_back(d);
            }
        } else {
            return Fail(s, "unknown statement " + k, error);
        }
        return ok || Fail(s, "bad " + k + " statement (see docs/room-description.md)", error);
    }

private:
    bool MaterialOf(Statement& s, int* out) {
        std::string name;
        if (!s.Word(&name)) return false;
        const auto it = materials_.find(name);
        if (it == materials_.end()) return false;
        *out = it->second;
        return true;
    }
    static bool Fail(const Statement& s, const std::string& what, std::string* error) {
        *error = s.Fail(what);
        return false;
    }

    Room& r_;
    std::map<std::string, int> materials_;
};

// The rules the client relies on to find the room's parts by name.
bool Check(const Room& r, std::string* error) {
    const auto fail = [error](const std::string& what) {
        *error = what;
        return false;
    };
    if (r.name.empty()) return fail("no room statement");
    if (r.floors.empty()) return fail("no floor: the client needs the floor object Suelo");
    const int planes = r.PlaneCount();
    for (int n = 1; n <= planes; ++n)
        if (std::none_of(r.floors.begin(), r.floors.end(), [n](const FloorPiece& f) { return f.plane == n; }))
            return fail("plane " + std::to_string(n) + " has no floor: planes end at the first missing walk mask");
    if (r.cameras.empty()) return fail("no camera");
    for (std::size_t i = 0; i < r.cameras.size(); ++i) {
        const char letter = static_cast<char>('A' + i);
        if (std::count_if(r.cameras.begin(), r.cameras.end(), [letter](const Camera& c) { return c.letter == letter; }) != 1)
            return fail(std::string("cameras must be A, B, ... once each: camera ") + letter);
        if (std::none_of(r.sectors.begin(), r.sectors.end(), [letter](const Sector& s) { return s.letter == letter; }))
            return fail(std::string("camera ") + letter + " has no sector");
    }
    for (const Sector& s : r.sectors)
        if (s.letter >= static_cast<char>('A' + r.cameras.size()))
            return fail(std::string("sector ") + s.letter + " has no camera");
    std::set<std::string> objects{"Suelo"}, dummies;
    for (const Box& b : r.boxes) {
        if (CountsAsSector(b.name)) return fail("object " + b.name + " would be a sector: names must start at P or later");
        if (!objects.insert(b.name).second) return fail("object " + b.name + " given twice");
    }
    for (const Dummy& d : r.dummies)
        if (!dummies.insert(d.name).second) return fail("dummy " + d.name + " given twice");
    for (std::size_t i = 0; i < r.doors.size(); ++i) {
        const Door& d = r.doors[i];
        if (d.number != static_cast<int>(i) + 1) return fail("doors must be numbered 1, 2, ... in order");
        const std::string name = "p" + d.code;
        if (!dummies.insert(name).second || !dummies.insert("_" + name).second)
            return fail("door code " + d.code + " used twice or by a dummy");
        if (!objects.insert(name).second) return fail("door code " + d.code + " names an object");
    }
    if (planes > 1)
        for (int n = 1; n <= planes; ++n)
            for (const char* end : {"ini", "fin"}) {
                const std::string prefix = std::to_string(n) + end;
                if (std::none_of(r.dummies.begin(), r.dummies.end(),
                                 [&](const Dummy& d) { return d.name.rfind(prefix, 0) == 0; }))
                    return fail("plane " + std::to_string(n) + " has no dummy " + prefix);
            }
    return true;
}

}  // namespace

bool ParseRoom(const std::string& text, Room* room, std::string* error) {
    *room = Room{};
    Parser parser(room);
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> list;
        for (std::string w; words >> w;) list.push_back(w);
        if (list.empty()) continue;
        Statement s(std::move(list), number);
        if (s.Keyword() != "room" && room->name.empty()) {
            *error = s.Fail("the description starts with the room statement");
            return false;
        }
        if (!parser.Line(s, error)) return false;
    }
    return Check(*room, error);
}

}  // namespace room
