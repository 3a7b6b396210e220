#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TVFile;
class TExecDM;
class TValData;
class TSerialIdTable;

// Element types of a variable.
enum : std::uint8_t {
    ValDouble = 0,
    ValInt = 1,
    ValString = 2,
    ValUnset = 9,
};

// Bits of TValData::Flags.
enum : std::uint8_t {
    ValEquationUnknown = 0x01,  // solved by an equation of its part; changes are not pushed to connectors
    ValAssigned = 0x02,         // the target of an assignment in its part's script
    ValDeclared = 0x04,         // the element type was declared: ConvertType refuses every conversion
    ValNoData = 0x08,           // stream only: the record carries no element data
    ValHasDependents = 0x10,    // stream only: a dependents block follows
    ValHasEquations = 0x20,     // stream only: an equations block follows
    ValDropped = 0x40,          // dropped by recompilation, awaiting deletion
    ValGathered = 0x80,         // work mark of the equation solver
};

class TValDataServicesNone;
// Owner: the script machine.  What a variable asks of it: the text of a number, change
// propagation and the run-time error report (the changed-value set is the run engine's, in
// TSimMainServices).  The program's start-up installs the machine's implementation
// (SetValDataServices; null restores the quiet answer, which does nothing).
class TValDataServices {
public:
    using None = TValDataServicesNone;
    virtual ~TValDataServices() = default;
    // The text of a double wherever a number is shown as text; empty while no machine is there.
    virtual std::string NumberText(double /*value*/) = 0;
    // The script machine, for reports made outside a run that names one.
    virtual TExecDM* ScriptMachine() = 0;
    virtual void ReportRuntimeError(TExecDM* /*machine*/, TObj* /*part*/, std::int32_t /*kind*/,
                                    const std::string& /*text*/) = 0;
    // The script machine: runs the value's dependents and pushes it through its connectors.
    virtual void NotifyChanged(TValData& /*value*/, std::int32_t /*cause*/) = 0;
    // The script machine: takes a property of a part into the value (and notifies).
    virtual void SetFromObjectProperty(TValData& /*value*/, TObj& /*part*/, std::int32_t /*id*/,
                                       std::int32_t /*cause*/) = 0;
    // The script machine: checks the code a board read gave the part and its descendants before
    // any of it may run.
    virtual void CheckStoredCode(TObj& /*part*/) = 0;
};

// TValDataServices's quiet answer: does nothing and answers "none".
class TValDataServicesNone : public TValDataServices {
public:
    std::string NumberText(double /*value*/) override { return {}; }
    TExecDM* ScriptMachine() override { return nullptr; }
    void ReportRuntimeError(TExecDM* /*machine*/, TObj* /*part*/, std::int32_t /*kind*/,
                            const std::string& /*text*/) override {}
    void NotifyChanged(TValData& /*value*/, std::int32_t /*cause*/) override {}
    void SetFromObjectProperty(TValData& /*value*/, TObj& /*part*/, std::int32_t /*id*/,
                               std::int32_t /*cause*/) override {}
    void CheckStoredCode(TObj& /*part*/) override {}
};
TValDataServices& ValDataServices();
void SetValDataServices(TValDataServices* services);

// The elements of one generation of a variable.  Only the list of the variable's element type is
// used; all three are empty for an unset variable.
struct TValBuffer {
    std::vector<double> Doubles;
    std::vector<std::int32_t> Ints;
    std::vector<std::string> Strings;

    void Clear() {
        Doubles = {};
        Ints = {};
        Strings = {};
    }
    bool operator==(const TValBuffer&) const = default;
};

// A statement that reads a variable: the part and the index of the statement's first code word.
struct TValDependent {
    TObj* Part = nullptr;
    std::int32_t CodeIndex = -1;
    bool operator==(const TValDependent&) const = default;
};

// The value of one variable: a scalar or an array of up to four dimensions whose elements are all
// doubles, all int32 or all strings, with the current elements that every reader sees and the
// next elements that "#=" writes and the run engine commits.  Elements lie row-major, the first
// index most significant.
//
// Invariants: `Count` is the product of the first `DimCount` sizes (1 for a scalar); both buffers
// hold `Count` elements of `ElemType` and are empty exactly when it is unset; a queued value has
// `NextMarks` (`Count` bytes; empty means none).
class TValData {
public:
    static constexpr std::int32_t NoSlot = 0x10000;
    static constexpr std::int64_t MaxElements = 100000000;
    static constexpr std::int32_t MaxGrownElements = 1000;

    // An empty value: no owner, unset, a scalar with `Sizes` 1, 0, 0, 0.
    TValData();
    // A copy of `source` for a copied part: type, flags, shape, both buffers and the marks; not
    // the slot, the connector, the dependency lists or the assign marks.  A queued copy enters the
    // changed-value set.
    TValData(TObj* newOwner, const TValData& source);
    // Leaves the changed-value set wherever the value stands there.
    ~TValData();
    TValData(const TValData&) = delete;
    TValData& operator=(const TValData&) = delete;

    TObj* Owner = nullptr;
    std::uint8_t ElemType = ValUnset;
    std::uint8_t Flags = 0;
    std::int8_t DimCount = 0;
    bool Dynamic = false;
    bool Queued = false;
    std::int32_t QueueSlot = NoSlot;
    std::int32_t Count = 1;
    std::int32_t Sizes[4] = {1, 0, 0, 0};
    std::int32_t ConnectorIndex = -1;
    std::optional<std::vector<TValDependent>> Dependents;
    std::optional<std::vector<std::int32_t>> Equations;
    TValBuffer Current;
    TValBuffer Next;
    std::vector<std::uint8_t> NextMarks;
    std::int32_t AssignMarks = 0;
    std::int32_t SolverSlot = 0;
    // Number given by the part tree before each write; references to the variable store it.
    std::int32_t SerialId = 0;

    // Converts both buffers; true when some string did not survive unchanged.  Refused (false)
    // for a declared type or when the type is already the target.
    bool ConvertType(std::uint8_t target);
    // Sets the number of dimensions; a new number reshapes the value to sizes 1, 1, 1, 1.
    void SetDimensionCount(int n);
    // Reshapes the value (sizes below 1 count as 1); gives up a pending next value.
    void SetSizes(std::int32_t s0, std::int32_t s1, std::int32_t s2, std::int32_t s3,
                  TExecDM* machine = nullptr);
    // Grows or shrinks the last dimension to hold `n` elements (at most 1000 when growing);
    // false when nothing was done.
    bool SetElementCount(int n, TExecDM* machine = nullptr);

    // The stream record.  Writing cuts `Flags` to its low four bits.
    void SaveToVFile(TVFile& file);
    // Reads a record into this value for `owner`; dependents resolve through `ids` (without a
    // table they are dropped).  False when the record is malformed or cut short: its counts
    // exceed the bytes left, its shape breaks the invariants or its element type has no data
    // layout.  The value is then a valid unset scalar.
    bool LoadFromVFile(TObj* owner, TVFile& file, TSerialIdTable* ids);

    // The name of the owner's variable-list entry that holds this value; empty when none.
    std::string GetName() const;
    // Element 0 as a number (a string by its leading decimal number; 0 for none or unset).
    double GetFirstNumber() const;

    // --- change propagation ---
    // Runs the statements that read the value with the run cause, then pushes the value
    // through its owner's connectors (the script machine's work: nothing without one).  Cause
    // 200 does nothing.
    void NotifyChanged(std::int32_t cause);
    // Takes the source's elements (a dynamic value takes its count too; a shorter source repeats
    // its last element) and notifies with the cause when anything changed.
    void AssignFrom(const TValData& source, std::int32_t cause);
    // Makes the value one double and notifies (cause 0) when anything changed.
    void SetNumber(double value);
    // Takes one property of a part into the value and notifies with the cause when anything
    // changed (the script machine's work: nothing without one).
    void SetFromObjectProperty(TObj& part, std::int32_t id, std::int32_t cause);
    // Copies the next elements (those marked, for an array) into the current ones; true when the
    // current value changed.
    bool CommitNext();
    // The value becomes a one-dimensional list of these texts (one empty text for none): an equal
    // count takes the differing elements, another count replaces both buffers.  A declared
    // numeric type reads them as numbers.  True when anything changed.
    bool PutStrings(const std::vector<std::string>& items);
    // The value becomes one element holding the number (double unless a declared type refuses).
    // True when anything changed.
    bool PutNumber(double value);

private:
    void ResizeBuffers(std::int64_t newCount, bool repeatLast);
    void ResetToOneElement();
    void ReportAllocError(TExecDM* machine, std::int64_t count);
    void MakeUnsetScalar();
    bool ReadNumbers(TVFile& file, std::int64_t end, TValBuffer& into);
    bool ReadStrings(TVFile& file, std::int64_t end);
    void WriteElements(TVFile& file, const TValBuffer& from) const;

    // SetSizes gave up a queued state: the changed-value set may still list the value.
    bool mayBeListed_ = false;
};

// The leading decimal number of a text (blanks, sign, digits, fraction, exponent); 0 when none.
double LeadingDecimalNumber(const std::string& text);

}  // namespace tallisk
