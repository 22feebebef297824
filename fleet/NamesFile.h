// The names file of `store import`: which person and finger each template of a backup is, one
// "slot,name,finger" row a line (a spreadsheet's CSV export: a first line "slot,name,finger" is
// taken as its header, a name with a comma is written in double quotes, "" inside them is one).
//
// The parser is strict, since what it lets through goes into the store under a person's name:
// a row of another number of fields, a slot that is no whole number, an empty name, a finger
// that is none of the ten, a control byte or a byte that is no UTF-8, a slot or a person's
// finger named twice: each stops it at the first such line, and nothing is taken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fleet {

struct NameRow
{
    int line = 0;     // 1-based, as an editor counts
    int slot = 0;     // 1..65535; whether the backup holds it is the import's check
    std::string name; // as written (spaces around it removed), valid UTF-8 without control bytes
    int finger = 0;   // 0..9 (store/Store.h: FingerName)
};

enum class NamesProblemKind
{
    None,
    Unreadable,   // the file cannot be read (a folder, a FIFO, too large): detail says why
    Empty,        // no row at all
    ControlByte,  // value: the byte, as "0x07"
    NotUtf8,
    Quotes,       // a quoted field that does not end on its line, or text after its closing quote
    FieldCount,   // value: the number of fields found
    Slot,         // value: the slot as written
    EmptyName,
    Finger,       // value: the finger as written
    SlotTwice,    // value: the slot; otherLine: where it was named first
    FingerTwice,  // value: the name; finger; otherLine
};

struct NamesProblem
{
    NamesProblemKind kind = NamesProblemKind::None;
    int line = 0;
    std::string value;
    int finger = 0;
    int otherLine = 0;
    std::string detail;
};

// The rows of text in file order; false with the first problem in *problem (rows then holds
// nothing).
bool ParseNames(std::string_view text, std::vector<NameRow>* rows, NamesProblem* problem);

// Reads and parses the names file at path (a regular file of at most 4 MiB, not through a
// link at its name).
bool ReadNamesFile(const std::string& path, std::vector<NameRow>* rows, NamesProblem* problem);

// The problem in the user's words (the string table's), naming the file and the line.
std::string DescribeNamesProblem(const std::string& path, const NamesProblem& problem);

} // namespace fleet
