// kelvane::Simulator: the project's simulated module (sim/) behind the library's own face.
#include "kelvane/simulator.hpp"

#include "EnglishTexts.h"
#include "ParamCheck.h"
#include "kelvane/error.hpp"
#include "ops/Describe.h"
#include "res/ResourceIds.h"
#include "sim/Model.h"
#include "sim/SimulatedModule.h"

namespace kelvane {

// Owns the simulated module, plus the model name read back from it once it has started.
struct detail::SimulatorState
{
    explicit SimulatorState(const sim::ModuleOptions& options) : module(options) {}

    sim::SimulatedModule module;
    std::string model;
};

namespace {

// The device name of a model named in any case; none named: the state file's, else KT06.
std::string DeviceNameOf(const std::string& model)
{
    // An empty model gives an empty device name, so the simulated module makes the choice; an
    // unknown name throws UsageError listing the known names.
    if (model.empty())
        return {};
    if (const std::optional<sim::NamedModel> named = sim::FindNamedModel(model))
        return named->deviceName;
    throw UsageError(ops::FormatStr(IDS_NO_SUCH_SIM_MODEL, model.c_str(), sim::ModelNames().c_str()));
}

sim::ModuleOptions ModuleOptionsOf(const SimulatorOptions& options)
{
    detail::CheckBaudRate(options.baud); // before anything starts
    // English texts are switched on before DeviceNameOf may format its error message.
    detail::UseEnglishTexts();
    sim::ModuleOptions module;
    module.deviceName = DeviceNameOf(options.model);
    module.pacing = options.pace;
    module.baudRate = options.baud;
    module.fingerDelayMs = options.finger_delay_ms;
    module.autoFinger = options.finger;
    module.stateFile = options.state_file;
    return module;
}

} // namespace

// The options are checked and converted before the state exists, so a bad baud rate or model name
// throws before any module is built.
Simulator::Simulator(const SimulatorOptions& options)
    : m_impl(std::make_unique<detail::SimulatorState>(ModuleOptionsOf(options)))
{
    // Log lines from the simulated module are discarded.
    m_impl->module.SetLogSink([](const std::string&) {});
    std::string error;
    if (!m_impl->module.Start(&error))
        throw PortError(ops::FormatStr(IDS_SIM_START_FAILED, error.c_str()));
    // The model is taken from the running module, so a simulator given no model reports the one
    // actually chosen.
    m_impl->model = m_impl->module.DeviceName();
}

namespace {

SimulatorOptions OptionsOfModel(const std::string& model)
{
    SimulatorOptions options;
    options.model = model;
    return options;
}

} // namespace

Simulator::Simulator(const std::string& model) : Simulator(OptionsOfModel(model)) {}

Simulator::~Simulator()
{
    stop();
}

Simulator::Simulator(Simulator&&) noexcept = default;

// Stops the module this object already runs before taking over the other's state; self-assignment
// leaves everything as it is.
Simulator& Simulator::operator=(Simulator&& other) noexcept
{
    if (this != &other) {
        stop();
        m_impl = std::move(other.m_impl);
    }
    return *this;
}

// Like each accessor and action below, this returns an empty, zero or false value, or does
// nothing, once m_impl is null after a move.
std::string Simulator::port() const
{
    return m_impl ? m_impl->module.SlavePath() : std::string();
}

std::string Simulator::model() const
{
    return m_impl ? m_impl->model : std::string();
}

std::uint32_t Simulator::baud() const
{
    return m_impl ? m_impl->module.Settings().baudRate : 0;
}

void Simulator::place_finger(int finger)
{
    if (m_impl)
        m_impl->module.PlaceFinger(finger);
}

void Simulator::place_unknown_finger()
{
    if (m_impl)
        m_impl->module.PlaceUnknownFinger();
}

void Simulator::lift_finger()
{
    if (m_impl)
        m_impl->module.LiftFinger();
}

void Simulator::set_auto_finger(int delay_ms, int finger)
{
    if (m_impl)
        m_impl->module.SetAutoFinger(delay_ms, finger);
}

bool Simulator::waiting_for_finger() const
{
    return m_impl && m_impl->module.IsWaitingForFinger();
}

bool Simulator::enroll(int slot, int finger)
{
    return m_impl && m_impl->module.EnrollFinger(slot, finger);
}

std::vector<int> Simulator::slots() const
{
    return m_impl ? m_impl->module.OccupiedSlots() : std::vector<int>();
}

void Simulator::clear_all()
{
    if (m_impl)
        m_impl->module.ClearAll();
}

// Called by the destructor and by move assignment; with no state it does nothing.
void Simulator::stop() noexcept
{
    if (m_impl)
        m_impl->module.Stop();
}

} // namespace kelvane
