#pragma once
// SCRIPT: a text file read whole through the search path and cut into tokens,
// and a registry of named integer variables a script can set.

#include <cstdint>

struct PFSTREAM;

class SCRIPT {
public:
    SCRIPT() = default;
    ~SCRIPT() { Close(); }
    SCRIPT(const SCRIPT&) = delete;
    SCRIPT& operator=(const SCRIPT&) = delete;

    // Opens the named file through the search path; 0 when unnamed, open already or missing.
    int Open();
    // Takes a heap copy of name, then Open.
    int SetName(const char* name);
    // Stores the file's size (opening it when needed); 0 when it does not open.
    int GetSize();
    // Reads the whole file as one NUL-terminated text and closes it; 0 when
    // missing, empty or memory is short.
    int Load();
    // The next token of the text; null at the end. Separators are blanks, line
    // ends, ',' and '='; a token beginning with "//" drops the rest of its line.
    char* NextToken();
    void CloseStream();
    void Close();

    const char* Name() const { return name_; }
    const char* Text() const { return text_; }
    std::uint32_t Size() const { return size_; }
    std::uint32_t Flags() const { return flags_; }

    static constexpr std::uint32_t kStreamOpen = 1;
    static constexpr std::uint32_t kTextLoaded = 2;

private:
    char* name_ = nullptr;
    PFSTREAM* stream_ = nullptr;
    char* text_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t flags_ = 0;
    char* cursor_ = nullptr;   // the text, until the first token is taken
    char* tokenAt_ = nullptr;  // where the tokenizer goes on
};

// The token NextToken returned last.
extern char* ScriptToken;

// A named variable a script can set; the caller keeps the record alive.
struct ScriptVar {
    char* name;
    std::int32_t* target;
    ScriptVar* next;
};

// Links every record of an array ended by a record whose name is null.
void RegisterScriptVars(ScriptVar* const* records);
// Links one record (a record already linked is left where it is).
void RegisterScriptVar(ScriptVar* record);
// Stores a heap copy of name in the record and links it.
void RegisterScriptVarName(ScriptVar* record, const char* name);
// Stores a heap copy of name and the target, and links the record.
void RegisterScriptVarTarget(ScriptVar* record, const char* name, std::int32_t* target);
// The first record whose name equals name byte for byte; null when none.
ScriptVar* FindScriptVar(const char* name);
int ScriptVarExists(const char* name);
// Stores value through the record's target; nothing when not found.
void SetScriptVar(const char* name, std::int32_t value);
// The value behind the record's target; 0 when not found.
std::int32_t GetScriptVar(const char* name);
// Unlinks every record (their names stay with their owners).
void ClearScriptVars();
