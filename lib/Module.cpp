// Opening, identifying and closing a module; what it says about itself; cancel.
#include "kelvane/module.hpp"

#include "Call.h"
#include "EnglishTexts.h"
#include "ModuleImpl.h"
#include "ParamCheck.h"
#include "OpeningStop.h"
#include "kelvane/error.hpp"
#include "ops/BaudFinder.h"
#include "ops/Command.h"
#include "ops/Connect.h"
#include "ops/Describe.h"
#include "ops/Slots.h"
#include "protocol/Commands.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace kelvane {

namespace {

constexpr const char* kSimPrefix = "sim:";
constexpr const char* kDefaultSimModel = "KT06";

// "ttyUSB0" is /dev/ttyUSB0; a path stays as written.
std::string DevicePathOf(const std::string& port)
{
    return port.find('/') == std::string::npos ? "/dev/" + port : port;
}

bool IsSimulated(const std::string& port)
{
    return port == "sim" || port.rfind(kSimPrefix, 0) == 0;
}

// Identification on an open port; throws as the command line words it. rateChosen: the port
// was opened for it at the caller's rate (not one a search found).
void Identify(detail::Call& call, bool rateChosen)
{
    detail::ModuleState& impl = call.State();
    int failTextId = 0;
    const ops::Answer answer = ops::Identify(impl.session, &impl.identity, &failTextId);
    if (answer.Ok())
        return;
    detail::Failure failure = call.FailureOf(answer);
    if (failTextId != 0 && failure.kind == ErrorKind::Refused)
        failure.message = detail::OneLine(LoadStr(failTextId));
    // A module set to another rate stays silent at this one.
    if (rateChosen && answer.outcome == ops::Outcome::Communication && failure.kind == ErrorKind::Port)
        failure.message = ops::FormatStr(IDS_NO_ANSWER_AT_BAUD_LIBRARY, failure.message.c_str(),
                                         int(impl.baud));
    call.Fail(failure);
}

void ThrowIfStopped(const detail::ModuleState& impl)
{
    if (impl.openingStopped)
        throw CancelledError(LoadStr(IDS_INTERRUPTED));
}

// The rate the module answers at, tried as the window's baud search tries them.
std::uint32_t FindRate(detail::ModuleState& impl)
{
    ops::BaudSearch search;
    search.stop = &impl.openingStopped;
    const ops::BaudSearchResult found = ops::FindBaudRate(impl.session, impl.device, search);
    ThrowIfStopped(impl);
    if (!found.openError.empty())
        throw PortError(ops::FormatStr(IDS_OPEN_PORT_FAILED, impl.port.c_str()) + " " + found.openError);
    if (found.rate == 0)
        throw PortError(LoadStr(IDS_NO_BAUD_RATE_ANSWERED));
    return found.rate;
}

// Opens the port (starting a simulated module first), finds the rate when baud is 0, and
// identifies the module.
void Open(detail::ModuleState& impl, const std::string& port, std::uint32_t baud)
{
    impl.port = port;
    if (IsSimulated(port)) {
        SimulatorOptions options;
        options.model = port == "sim" ? kDefaultSimModel : port.substr(4);
        options.baud = baud == 0 ? options.baud : baud;
        impl.sim = std::make_unique<Simulator>(options);
        impl.device = impl.sim->port();
    } else {
        impl.device = DevicePathOf(port);
    }
    const bool search = baud == 0;
    if (search)
        baud = FindRate(impl);
    ThrowIfStopped(impl);
    std::string error;
    if (!ops::OpenPort(impl.session, impl.device, baud, &error))
        throw PortError(ops::FormatStr(IDS_OPEN_PORT_FAILED, port.c_str()) + " " + error);
    impl.open = true;
    impl.baud = baud;
    ThrowIfStopped(impl);
    detail::Call call(&impl, false);
    Identify(call, !search);
}

} // namespace

detail::ModuleState::ModuleState()
{
    // The exchange's messages stay in the session (strLastMessage); the calls word them.
    session.reporter = [](const std::string&, const std::string&, unsigned) {};
    // A value of its own, which identification replaces with the module's finger time-out.
    session.nFingerTimeOut = 0;
    session.observer = [this](bool sent, const std::uint8_t* bytes, std::size_t count) {
        if (sent)
            detail::OnPacketSent(*this, bytes, count);
    };
}

detail::ModuleState::~ModuleState()
{
    Close();
}

void detail::ModuleState::Close()
{
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (callbackThread == std::this_thread::get_id()) {
            closeWhenCallEnds = true; // the call that runs this callback holds the turn
            return;
        }
    }
    std::lock_guard<std::mutex> turn(callMutex);
    CloseHeld();
}

void detail::ModuleState::CloseHeld()
{
    if (open)
        ops::ClosePort(session);
    open = false;
    if (sim)
        sim->stop();
}

Module::Module(const std::string& port, std::uint32_t baud) : m_impl(std::make_unique<detail::ModuleState>())
{
    detail::UseEnglishTexts();
    if (baud != 0)
        detail::CheckBaudRate(baud); // before any port is opened or module started
    detail::ModuleState& impl = *m_impl;
    const detail::OpeningScope opening(impl);
    try {
        Open(impl, port, baud);
    } catch (const Error&) {
        ThrowIfStopped(impl); // what a stop broke off fails as the stop
        throw;
    }
}

Module::~Module() = default;
Module::Module(Module&&) noexcept = default;
Module& Module::operator=(Module&&) noexcept = default;

const std::string& Module::port() const noexcept
{
    static const std::string none;
    return m_impl ? m_impl->port : none;
}

std::string Module::device() const
{
    return m_impl ? m_impl->device : std::string();
}

void Module::close() noexcept
{
    if (m_impl)
        m_impl->Close();
}

bool Module::is_open() const noexcept
{
    return m_impl && m_impl->open;
}

void Module::cancel() noexcept
{
    if (m_impl)
        detail::CancelCall(*m_impl);
}

Info Module::info()
{
    detail::Call call(m_impl.get(), false);
    Identify(call, false);
    const ModuleSession& session = call.Session();
    Info info;
    info.device_name = m_impl->identity.reportedName;
    info.model = session.strDeviceName;
    info.security_level = m_impl->identity.nSecurityLevel;
    info.finger_timeout = m_impl->identity.nFingerTimeOut;
    info.template_size = session.nTemplateSize;
    info.slot_count = session.nMaxTemplateNo;

    const ops::Answer version = ops::RunCommand(call.Session(), CMD_GET_FW_VERSION, {}, nullptr);
    if (version.Ok())
        info.fw_version = std::to_string(version.wDat & 0xFF) + "." + std::to_string(version.wDat >> 8);
    else if (version.outcome != ops::Outcome::Unsupported)
        call.Fail(version);
    const ops::Answer count = ops::RunCommand(call.Session(), CMD_GET_ENROLL_COUNT, {}, nullptr);
    if (!count.Ok())
        call.Fail(count);
    info.enroll_count = count.wDat;
    call.Finish();
    return info;
}

int Module::enroll_count()
{
    detail::Call call(m_impl.get(), false);
    const ops::Answer count = ops::RunCommand(call.Session(), CMD_GET_ENROLL_COUNT, {}, nullptr);
    if (!count.Ok())
        call.Fail(count);
    call.Finish();
    return count.wDat;
}

std::vector<int> Module::slots()
{
    detail::Call call(m_impl.get(), false);
    std::vector<int> slots;
    const ops::Answer answer = ops::OccupiedSlots(call.Session(), &slots, call.StopFlag());
    if (!answer.Ok())
        call.Fail(answer);
    call.Finish();
    return slots;
}

} // namespace kelvane
