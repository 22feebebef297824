// The simulated module's answers to every command of the catalogue.
//
// Answers use RET 0 for success with the value in DAT, and RET 1 for a failure with the result
// code in DAT. Finger commands wait for a virtual finger under the finger time-out (0: for ever)
// and give up with 0x41 when FP CANCEL arrives; the cancel itself is answered afterwards by the
// main loop, which finds it at the front of the queue.
#include <algorithm>

#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "sim/ModuleImpl.h"
#include "sim/Template.h"

namespace sim {

namespace {

constexpr std::uint8_t LED_TRIPLE_MARK = 0x96;
// The upper bound on an announced length, used by WriteTemplate and AcceptDownload: 20482.
constexpr std::size_t MAX_ANNOUNCED = 20480 + 2; // the host's transfer buffer, plus the 2-byte count rule

std::vector<std::uint8_t> ResponseFrame(std::uint16_t prefix, std::uint16_t code, std::uint16_t len)
{
    // A PREFIX_RCM response always has the fixed command packet size, whatever len says, while any
    // other prefix is sized len + 8, so LEN 6 gives 14 bytes. The frame is zero-filled, so any
    // field left unset, RET included, reads as 0.
    const std::size_t size = prefix == PREFIX_RCM ? CMD_PACKET_SIZE : len + 8u;
    std::vector<std::uint8_t> packet(size, 0);
    SetWord(packet.data(), OFF_PREFIX, prefix);
    SetWord(packet.data(), OFF_CMD, code);
    SetWord(packet.data(), OFF_LEN, len);
    return packet;
}

void Seal(std::vector<std::uint8_t>& packet)
{
    // Sums every byte before the last two and stores the sum there. It must run after every other
    // field is set, because a later change would not be covered by the sum.
    const std::size_t extent = packet.size() - 2;
    SetWord(packet.data(), extent, SumBytes(packet.data(), extent));
}

} // namespace

int SimulatedModule::Impl::SlotOfFinger(int finger, int exceptSlot) const
{
    // Finger 0 is what a record without a finger reads as (Get Broken Template counts those), so
    // it never matches a slot. Every caller here holds mutex. exceptSlot lets Change Template skip
    // the slot it is rewriting; the first other holder met while iterating is returned.
    if (finger == 0)
        return 0;
    for (const auto& [slot, record] : slots)
        if (slot != exceptSlot && TemplateFinger(record) == finger)
            return slot;
    return 0;
}

// ---- answers

bool SimulatedModule::Impl::Reply(std::uint16_t code, bool ok, std::uint16_t dat, int dat2)
{
    // LEN is 6 when a second DAT word is given and 4 otherwise; a negative dat2 means none. The
    // result is Send's, and callers stop as soon as it is false.
    auto packet = ResponseFrame(PREFIX_RCM, code, dat2 >= 0 ? 6 : 4);
    SetWord(packet.data(), OFF_RET, ok ? 0 : 1);
    SetWord(packet.data(), OFF_RESP_DAT, dat);
    if (dat2 >= 0)
        SetWord(packet.data(), OFF_RESP_DAT2, static_cast<std::uint16_t>(dat2));
    Seal(packet);
    return Send(std::move(packet));
}

bool SimulatedModule::Impl::ReplyData(std::uint16_t code, bool ok, std::uint16_t dat, int dat2)
{
    // The same answer as Reply, but under the data-packet prefix, so the packet is sized from LEN
    // (14 bytes for LEN 6) instead of having the fixed command size.
    auto packet = ResponseFrame(PREFIX_RCM_DATA, code, dat2 >= 0 ? 6 : 4);
    SetWord(packet.data(), OFF_RET, ok ? 0 : 1);
    SetWord(packet.data(), OFF_RESP_DAT, dat);
    if (dat2 >= 0)
        SetWord(packet.data(), OFF_RESP_DAT2, static_cast<std::uint16_t>(dat2));
    Seal(packet);
    return Send(std::move(packet));
}

// A data phase abandoned because of FP CANCEL ends with a response data packet under the
// cancel's code; it reports the failure 0x41, so a partial transfer never reads as a success.
bool SimulatedModule::Impl::ReplyCancelledData()
{
    return ReplyData(CMD_FP_CANCEL, false, RESULT_CANCELLED);
}

bool SimulatedModule::Impl::ReplyUnsupported(std::uint16_t code)
{
    // The refused command's code goes in DAT under CMD_UNSUPPORTED, so the host can tell which
    // command was refused.
    return Reply(CMD_UNSUPPORTED, false, code);
}

// ---- fingers

Capture SimulatedModule::Impl::CaptureFinger(int* finger, bool consume)
{
    int timeOutSeconds, delayMs, autoId;
    {
        // The settings are read once under the lock, so a time-out or automatic delay changed
        // during the wait does not affect this capture. waitingForFinger and the notify let anyone
        // waiting on changed see that the module now waits for a finger.
        std::lock_guard<std::mutex> lock(mutex);
        timeOutSeconds = settings.fingerTimeOut;
        delayMs = autoDelayMs;
        autoId = autoFinger;
        waitingForFinger = true;
    }
    changed.notify_all();
    const auto start = Clock::now();
    Deadline deadline, autoAt;
    // A time-out of 0 leaves the deadline empty, so the wait has no limit. A negative automatic
    // delay leaves autoAt empty, so no automatic finger comes.
    if (timeOutSeconds > 0)
        deadline = start + std::chrono::seconds(timeOutSeconds);
    if (delayMs >= 0)
        autoAt = start + std::chrono::milliseconds(delayMs);

    Capture result;
    for (;;) {
        // The input first: its look at the port also takes any wake-up pending, so what is read
        // of the finger below is at least as new as the last wake-up, and one that comes later
        // stays pending for the wait at the end. The other way round, a finger placed between
        // the look at it and this call was taken as woken for and then slept through.
        const bool cancelled = CancelQueued();
        bool placed = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (placedFinger != 0) {
                *finger = placedFinger;
                if (consume)
                    placedFinger = 0; // a capture takes the finger; the next one needs a new touch
                placed = true;
            }
        }
        const auto now = Clock::now();
        // The order of the tests sets the priority: a placed finger, then the automatic finger,
        // then a cancel, then a stop, then the time-out. A finger already placed when a cancel
        // arrives still gives Finger.
        if (placed) {
            result = Capture::Finger;
            break;
        }
        // The automatic finger is never consumed, so every capture after its delay gets autoId
        // again, whether consume is set or not.
        if (autoAt && now >= *autoAt) {
            *finger = autoId;
            result = Capture::Finger;
            break;
        }
        if (cancelled) {
            result = Capture::Cancelled;
            break;
        }
        // Stopped makes callers return without any answer, because the module is stopping or the
        // link is gone.
        if (stopRequested || linkBroken) {
            result = Capture::Stopped;
            break;
        }
        if (deadline && now >= *deadline) {
            result = Capture::TimeOut;
            break;
        }
        // Wakes at the earlier of the deadline and the automatic finger, or waits only for input
        // when neither is set. Example: a 5 s time-out and a 1200 ms delay wake after 1.2 s and
        // yield autoId.
        Deadline wakeAt = deadline;
        if (autoAt && (!wakeAt || *autoAt < *wakeAt))
            wakeAt = autoAt;
        Pump(wakeAt);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        waitingForFinger = false;
        // Each pending bad-quality count turns one consuming capture into BadQuality, and the
        // finger is still taken. Example: with badQuality 2 the first two captures fail, and the
        // third with a new touch gives the finger. A non-consuming capture never sees BadQuality.
        if (result == Capture::Finger && consume && badQuality > 0) {
            --badQuality;
            result = Capture::BadQuality;
        }
    }
    changed.notify_all();
    return result;
}

// ---- dispatch

void SimulatedModule::Impl::Dispatch(const InPacket& packet)
{
    // Only command packets are served. A data packet here gets no answer and is dropped.
    if (packet.Prefix() != PREFIX_CMD) {
        if (options.logPackets)
            Log("host> data packet outside a data phase ignored");
        return;
    }
    // A new command shows that the link works again, so captures no longer end at once as Stopped.
    linkBroken = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // serving and commandsServed, followed by the notify, let a thread waiting on changed tell
        // when one command has been fully answered.
        serving = true;
    }
    const std::uint16_t code = packet.Code();
    // When TakeUnsupportedFault returns true, the command gets the unsupported answer and is not
    // served.
    if (TakeUnsupportedFault(code))
        ReplyUnsupported(code);
    else
        Serve(packet);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++commandsServed;
        serving = false;
    }
    changed.notify_all();
}

void SimulatedModule::Impl::Serve(const InPacket& packet)
{
    const std::uint16_t code = packet.Code();
    const int param = packet.Param();
    // The lock covers the settings and slot cases. Their answer is sent after unlocking, so Send
    // never runs under mutex.
    std::unique_lock<std::mutex> lock(mutex);
    ModuleSettings& s = settings;

    // Settings and slot bookkeeping: decided under the lock, answered after it.
    bool ok = true;
    int dat = 0;
    int dat2 = -1;
    switch (code) {
    case CMD_TEST_CONNECTION:
    case CMD_ENTER_STANDBY_MODE:
    case CMD_FP_CANCEL: // nothing waits: the cancel has nothing to end
        break;
    case CMD_GET_DEVICE_NAME: {
        // LEN counts 2 plus the 14 name bytes inside the fixed-size frame. The name is copied at
        // DAT and the zero-filled frame pads a shorter one, so "KT41" is followed by 10 zero
        // bytes. This case returns early because its answer is not a DAT-word reply.
        auto answer = ResponseFrame(PREFIX_RCM, code, 2 + DEVICE_NAME_BYTES);
        const std::string name = ReportedName(s.deviceName);
        std::copy(name.begin(), name.end(), answer.begin() + OFF_RESP_DAT);
        Seal(answer);
        lock.unlock();
        Send(std::move(answer));
        return;
    }
    case CMD_GET_SECURITY_LEVEL:
        dat = s.securityLevel;
        break;
    case CMD_SET_SECURITY_LEVEL:
        // Levels 1 to 5 are taken. A success echoes the new value, and dirty records that the
        // settings changed.
        if (param < 1 || param > 5) {
            ok = false;
            dat = RESULT_INVALID_SECURITY_LEVEL;
        } else {
            dat = s.securityLevel = param;
            dirty = true;
        }
        break;
    case CMD_GET_FINGER_TIME_OUT:
        dat = s.fingerTimeOut;
        break;
    case CMD_SET_FINGER_TIME_OUT:
        // Time-outs above 60 are refused; 0 is taken and means waiting without limit in
        // CaptureFinger.
        if (param > 60) {
            ok = false;
            dat = RESULT_INVALID_TIME_OUT;
        } else {
            dat = s.fingerTimeOut = param;
            dirty = true;
        }
        break;
    case CMD_GET_DEVICE_ID:
        dat = s.deviceId;
        break;
    case CMD_SET_DEVICE_ID:
        if (param < 1 || param > 254) {
            ok = false;
            dat = RESULT_INVALID_PARAMETER;
        } else {
            dat = s.deviceId = param;
            dirty = true;
        }
        break;
    case CMD_GET_FW_VERSION:
        dat = FIRMWARE_VERSION;
        break;
    case CMD_SET_BAUDRATE:
        // param is a 1-based index into g_BaudRateTable, so 1 selects g_BaudRateTable[0]. The
        // answer echoes the index, not the rate.
        if (param < 1 || param > MODULE_BAUD_RATE_COUNT) {
            ok = false;
            dat = RESULT_INVALID_PARAMETER;
        } else {
            s.pendingBaudRate = g_BaudRateTable[param - 1]; // in force after the next start
            dat = param;
            dirty = true;
        }
        break;
    case CMD_GET_DUPLICATION_CHECK:
        dat = s.duplicationCheck ? 1 : 0;
        break;
    case CMD_SET_DUPLICATION_CHECK:
        // 0 turns the check off and 1 turns it on; anything above 1 is refused.
        if (param > 1) {
            ok = false;
            dat = RESULT_INVALID_DUPLICATION_OPTION;
        } else {
            s.duplicationCheck = param == 1;
            dat = param;
            dirty = true;
        }
        break;
    case CMD_GET_OPERATION_MODE:
        dat = s.operationMode;
        break;
    case CMD_SET_OPERATION_MODE:
        // Only modes 1 and 2 are accepted, and IdentifyFree refuses to run in mode 1.
        if (param != 1 && param != 2) {
            ok = false;
            dat = RESULT_INVALID_OPERATION_MODE;
        } else {
            dat = s.operationMode = param;
            dirty = true;
        }
        break;
    case CMD_CLEAR_TEMPLATE:
        if (!ValidSlot(param)) {
            ok = false;
            dat = RESULT_INVALID_TEMPLATE_NO;
        } else if (!slots.erase(param)) {
            ok = false;
            dat = RESULT_TEMPLATE_EMPTY;
        } else {
            dat = param;
            dirty = true;
        }
        break;
    case CMD_CLEAR_ALL_TEMPLATE:
        // Answers with the number of templates cleared. Example: 3 stored records give DAT 3, and
        // an empty store still succeeds with 0.
        dat = static_cast<int>(slots.size());
        slots.clear();
        dirty = true;
        break;
    case CMD_GET_EMPTY_ID: {
        ok = false;
        dat = RESULT_NO_EMPTY_TEMPLATE;
        // Returns the lowest free slot from 1 up to the model's maxTemplateNo, or fails when every
        // slot is taken.
        for (int slot = 1; slot <= model.maxTemplateNo; ++slot) {
            if (!slots.count(slot)) {
                ok = true;
                dat = slot;
                break;
            }
        }
        break;
    }
    case CMD_GET_ENROLL_COUNT:
        dat = static_cast<int>(slots.size());
        break;
    case CMD_GET_TEMPLATE_STATUS:
        if (!ValidSlot(param)) {
            ok = false;
            dat = RESULT_INVALID_TEMPLATE_NO;
        } else {
            // Both answers are successes: DAT 1 for a stored template, 0 for an empty slot.
            dat = slots.count(param) ? 1 : 0;
        }
        break;
    case CMD_GET_BROKEN_TEMPLATE: {
        // A record whose finger reads 0 counts as broken. The answer carries the count in DAT and,
        // in DAT2, the first such slot met while iterating.
        int broken = 0, first = 0;
        for (const auto& [slot, record] : slots) {
            if (TemplateFinger(record) == 0) {
                ++broken;
                if (!first)
                    first = slot;
            }
        }
        if (broken == 0) {
            ok = false;
            dat = RESULT_NO_BROKEN_TEMPLATE;
        } else {
            dat = broken;
            dat2 = first;
        }
        break;
    }
    default: {
        // Commands with a capture or a data phase run outside the lock.
        lock.unlock();
        switch (code) {
        case CMD_ENROLL:
        case CMD_CHANGE_TEMPLATE:
            EnrollThreeTimes(code, param);
            return;
        case CMD_ENROLL_AND_STORE_IN_RAM:
            // Enroll and Store in RAM ignores the parameter and targets slot 0, which
            // EnrollThreeTimes does not validate for this code.
            EnrollThreeTimes(code, 0);
            return;
        case CMD_VERIFY:
        case CMD_IDENTIFY:
        case CMD_ENROLL_ONE_TIME:
            CaptureOnce(code, param);
            return;
        case CMD_IDENTIFY_FREE:
            IdentifyFree();
            return;
        case CMD_FINGER_DETECT:
            FingerDetect();
            return;
        case CMD_UP_IMAGE:
            UpImage();
            return;
        case CMD_READ_TEMPLATE:
            ReadTemplate(param);
            return;
        case CMD_WRITE_TEMPLATE:
            WriteTemplate(static_cast<std::size_t>(param));
            return;
        case CMD_GET_ENROLL_DATA:
            GetEnrollData();
            return;
        case CMD_GET_FEATURE_DATA_OF_CAPTURED_FP:
            GetFeatureData();
            return;
        case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
            VerifyDownloaded(static_cast<std::size_t>(param));
            return;
        case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
            IdentifyDownloaded(static_cast<std::size_t>(param));
            return;
        case CMD_SLED_CONTROL:
            LedControl(packet);
            return;
        default:
            ReplyUnsupported(code);
            return;
        }
    }
    }
    lock.unlock();
    Reply(code, ok, static_cast<std::uint16_t>(dat), dat2);
}

// ---- finger commands

void SimulatedModule::Impl::EnrollThreeTimes(std::uint16_t code, int slot)
{
    const bool toRam = code == CMD_ENROLL_AND_STORE_IN_RAM;
    {
        // The refusals are checked before any capture. Change Template may target an occupied
        // slot, but Enroll may not. Occupancy is not checked again before the record is stored at
        // the end.
        std::unique_lock<std::mutex> lock(mutex);
        int refusal = 0;
        if (!toRam && !ValidSlot(slot))
            refusal = RESULT_INVALID_TEMPLATE_NO;
        else if (code == CMD_ENROLL && slots.count(slot))
            refusal = RESULT_TEMPLATE_EXISTS;
        if (refusal) {
            lock.unlock();
            Reply(code, false, static_cast<std::uint16_t>(refusal));
            return;
        }
    }
    // The answers run: input finger, then two more, one more and release finger after each
    // capture, then the slot, or 0 for RAM.
    if (!Reply(code, true, PROGRESS_INPUT_FINGER))
        return;
    static constexpr std::uint16_t AFTER_CAPTURE[3] = {PROGRESS_TWO_MORE, PROGRESS_ONE_MORE,
                                                       PROGRESS_RELEASE_FINGER};
    int first = 0;
    for (int i = 0; i < 3; ++i) {
        int finger = 0;
        Capture c;
        // A bad image is reported and the same capture is taken again.
        while ((c = CaptureFinger(&finger)) == Capture::BadQuality)
            if (!Reply(code, false, RESULT_BAD_QUALITY))
                return;
        if (c == Capture::Stopped)
            return;
        if (c != Capture::Finger) {
            Reply(code, false, c == Capture::Cancelled ? RESULT_CANCELLED : RESULT_TIME_OUT);
            return;
        }
        // Only the first capture is checked for duplicates. Change Template excludes its own slot,
        // so putting the same finger back there is not a duplicate.
        if (i == 0) {
            first = finger;
            int holder = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (settings.duplicationCheck)
                    holder = SlotOfFinger(finger, code == CMD_CHANGE_TEMPLATE ? slot : 0);
            }
            if (holder) {
                Reply(code, false, RESULT_DUPLICATED_ID, holder);
                return;
            }
        } else if (finger != first) {
            Reply(code, false, RESULT_GENERALIZE_FAIL); // three captures of different fingers
            return;
        }
        if (!Reply(code, true, AFTER_CAPTURE[i]))
            return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The record is sized by the model's RecordSize. A RAM enroll replaces any earlier RAM
        // record.
        auto record = MakeTemplateRecord(first, model.RecordSize());
        if (toRam) {
            ramRecord = std::move(record);
        } else {
            slots[slot] = std::move(record);
            dirty = true;
        }
    }
    Reply(code, true, static_cast<std::uint16_t>(toRam ? 0 : slot));
}

void SimulatedModule::Impl::CaptureOnce(std::uint16_t code, int slot)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        int refusal = 0;
        // Identify needs at least one template and ignores its parameter. The other commands need
        // a valid slot: Verify's must be occupied and Enroll One Time's empty.
        if (code == CMD_IDENTIFY) {
            if (slots.empty())
                refusal = RESULT_ALL_TEMPLATES_EMPTY;
        } else if (!ValidSlot(slot)) {
            refusal = RESULT_INVALID_TEMPLATE_NO;
        } else if (code == CMD_VERIFY && !slots.count(slot)) {
            refusal = RESULT_TEMPLATE_EMPTY;
        } else if (code == CMD_ENROLL_ONE_TIME && slots.count(slot)) {
            refusal = RESULT_TEMPLATE_EXISTS;
        }
        if (refusal) {
            lock.unlock();
            Reply(code, false, static_cast<std::uint16_t>(refusal));
            return;
        }
    }
    int finger = 0;
    if (!CaptureOrFail(code, &finger))
        return;
    if (!Reply(code, true, PROGRESS_RELEASE_FINGER))
        return;

    // The result is decided under a new lock after the capture, from the slots as they are then. A
    // successful Verify or Enroll One Time answers with the slot, and Identify answers with the
    // matching slot.
    std::unique_lock<std::mutex> lock(mutex);
    bool ok = true;
    int dat = slot, dat2 = -1;
    if (code == CMD_VERIFY) {
        const auto it = slots.find(slot);
        if (it == slots.end() || TemplateFinger(it->second) != finger) {
            ok = false;
            dat = RESULT_VERIFY_NG;
        }
    } else if (code == CMD_IDENTIFY) {
        dat = SlotOfFinger(finger);
        if (!dat) {
            ok = false;
            dat = RESULT_IDENTIFY_NG;
        }
    } else { // Enroll One Time
        // With duplication checking on, a finger already stored elsewhere is refused, and its slot
        // goes in DAT2.
        const int holder = settings.duplicationCheck ? SlotOfFinger(finger) : 0;
        if (holder) {
            ok = false;
            dat = RESULT_DUPLICATED_ID;
            dat2 = holder;
        } else {
            slots[slot] = MakeTemplateRecord(finger, model.RecordSize());
            dirty = true;
        }
    }
    lock.unlock();
    Reply(code, ok, static_cast<std::uint16_t>(dat), dat2);
}

void SimulatedModule::Impl::IdentifyFree()
{
    const std::uint16_t code = CMD_IDENTIFY_FREE;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Mode 1 is refused before the template check, so in mode 1 an empty store still answers
        // with the mode error.
        const int refusal = settings.operationMode == 1 ? RESULT_INVALID_OPERATION_MODE
                            : slots.empty()             ? RESULT_ALL_TEMPLATES_EMPTY
                                                        : 0;
        if (refusal) {
            lock.unlock();
            Reply(code, false, static_cast<std::uint16_t>(refusal));
            return;
        }
    }
    // One answer per identification until a cancel (or the templates are gone).
    for (;;) {
        int finger = 0;
        const Capture c = CaptureFinger(&finger);
        if (c == Capture::Stopped)
            return;
        if (c == Capture::Cancelled) {
            Reply(code, false, RESULT_CANCELLED);
            return;
        }
        // A time-out or bad image is reported and the loop goes on. Only a cancel, a stop, a
        // failed send or an empty store ends this command.
        if (c != Capture::Finger) {
            if (!Reply(code, false, c == Capture::TimeOut ? RESULT_TIME_OUT : RESULT_BAD_QUALITY))
                return;
            continue;
        }
        if (!Reply(code, true, PROGRESS_RELEASE_FINGER))
            return;
        bool empty;
        int holder;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The templates are read again after each capture and the loop ends once none remain,
            // so later answers reflect the current slots.
            empty = slots.empty();
            holder = SlotOfFinger(finger);
        }
        if (empty) {
            Reply(code, false, RESULT_ALL_TEMPLATES_EMPTY);
            return;
        }
        const bool sent = holder ? Reply(code, true, static_cast<std::uint16_t>(holder))
                                 : Reply(code, false, RESULT_IDENTIFY_NG);
        if (!sent)
            return;
    }
}

void SimulatedModule::Impl::FingerDetect()
{
    const std::uint16_t code = CMD_FINGER_DETECT;
    bool present, automatic;
    {
        std::lock_guard<std::mutex> lock(mutex);
        present = placedFinger != 0;
        automatic = autoDelayMs >= 0;
    }
    // Without an automatic finger the answer is immediate: 1 for a placed finger, 0 for none.
    if (present || !automatic) {
        Reply(code, true, present ? 1 : 0);
        return;
    }
    // The automatic finger comes to be detected; it is not taken.
    int finger = 0;
    // consume is false, so BadQuality never comes here; it is listed with Finger so that the
    // switch covers every value.
    switch (CaptureFinger(&finger, false)) {
    case Capture::Stopped:
        return;
    case Capture::Cancelled:
        Reply(code, false, RESULT_CANCELLED);
        return;
    case Capture::Finger:
    case Capture::BadQuality:
        Reply(code, true, 1);
        return;
    // A time-out is a success reporting no finger, not a failure.
    case Capture::TimeOut:
        Reply(code, true, 0);
        return;
    }
}

bool SimulatedModule::Impl::CaptureOrFail(std::uint16_t code, int* finger, bool dataPhase)
{
    // True only for a finger. dataPhase picks a data packet for the failure, and a cancel inside a
    // data phase is answered under the cancel's code. Stopped sends nothing.
    const Capture capture = CaptureFinger(finger);
    switch (capture) {
    case Capture::Finger:
        return true;
    case Capture::Stopped:
        return false;
    case Capture::Cancelled:
        if (dataPhase)
            ReplyCancelledData();
        else
            Reply(code, false, RESULT_CANCELLED);
        return false;
    case Capture::TimeOut:
    case Capture::BadQuality:
        break;
    }
    const std::uint16_t result = capture == Capture::TimeOut ? RESULT_TIME_OUT : RESULT_BAD_QUALITY;
    if (dataPhase)
        ReplyData(code, false, result);
    else
        Reply(code, false, result);
    return false;
}

void SimulatedModule::Impl::UpImage()
{
    const std::uint16_t code = CMD_UP_IMAGE;
    int finger = 0;
    if (!CaptureOrFail(code, &finger))
        return;
    int width, height;
    {
        std::lock_guard<std::mutex> lock(mutex);
        width = settings.imageWidth;
        height = settings.imageHeight;
    }
    // The size comes from the settings. A width or height of 0 or less gives an empty image, and
    // then only the accepting answer is sent.
    const auto image = SimulatedModule::FingerImage(finger, width, height);
    PauseBeforeDataPhase();
    // The accepting answer carries the width in DAT and the height in DAT2, both cut to 16 bits.
    if (!Reply(code, true, static_cast<std::uint16_t>(width), height))
        return;
    for (std::size_t off = 0; off < image.size();) {
        // A cancel is checked before every chunk. It ends the transfer with the cancelled data
        // packet and stays queued for the main loop.
        if (CancelQueued()) {
            ReplyCancelledData();
            return;
        }
        // Each packet holds up to IMAGE_CHUNK bytes with LEN n + 2, so a 256 x 288 image of 73728
        // bytes takes ceil(73728 / IMAGE_CHUNK) packets.
        const std::size_t n = std::min<std::size_t>(IMAGE_CHUNK, image.size() - off);
        auto packet = ResponseFrame(PREFIX_RCM_DATA, code, static_cast<std::uint16_t>(n + 2));
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(off), n, packet.begin() + OFF_RESP_DAT);
        Seal(packet);
        if (!Send(std::move(packet)))
            return;
        off += n;
    }
}

// ---- template data phases

bool SimulatedModule::Impl::SendRecord(std::uint16_t code, int templateSize,
                                       const std::vector<std::uint8_t>& record, bool numbered,
                                       std::uint16_t number)
{
    // The chunk payload is cut down by head, so a numbered record gets fewer bytes per packet than
    // a plain one.
    const std::size_t head = numbered ? 4 : 2; // RET (and the template number) before the data
    const auto chunks = SplitRecord(record.size(), MAX_DATA_PACKET_LEN - head);
    PauseBeforeDataPhase();
    // The accepting answer announces the size that AnnouncedSize gives for the model's template
    // size, head and chunk count, not the record's own length.
    if (!Reply(code, true, AnnouncedSize(templateSize, head, chunks.size())))
        return false;

    std::size_t off = 0;
    for (std::size_t n : chunks) {
        if (CancelQueued()) {
            ReplyCancelledData();
            return false;
        }
        // RET stays 0 from the zero-filled frame, so every chunk reads as a success. The slot
        // number, when present, goes at DAT, and the data follows it at OFF_RET + head.
        auto packet = ResponseFrame(PREFIX_RCM_DATA, code, static_cast<std::uint16_t>(head + n));
        if (numbered)
            SetWord(packet.data(), OFF_RESP_DAT, number);
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(off), n,
                    packet.begin() + static_cast<std::ptrdiff_t>(OFF_RET + head));
        Seal(packet);
        if (!Send(std::move(packet)))
            return false;
        off += n;
    }
    return true;
}

Incoming SimulatedModule::Impl::ReceiveHostData(std::uint16_t code, std::size_t target, bool numbered,
                                                std::vector<std::uint8_t>* data, int* number)
{
    // The host counts LEN - 2 bytes for every packet and stops once it has sent target bytes.
    std::size_t counted = 0;
    bool first = true;
    do {
        InPacket packet;
        // Each packet gets HOST_DATA_WAIT_MS. A wait that does not end in a packet abandons the
        // phase without any answer.
        const Wait w = NextPacket(&packet, Clock::now() + std::chrono::milliseconds(HOST_DATA_WAIT_MS), true);
        if (w != Wait::Packet) {
            if (w == Wait::TimeOut && options.logPackets)
                Log("data phase abandoned: no more data from the host");
            return Incoming::Abandoned;
        }
        if (packet.Prefix() == PREFIX_CMD) {
            const bool cancel = packet.Code() == CMD_FP_CANCEL;
            // The command goes back to the front of the queue so the main loop serves it next.
            // Only a cancel is answered here.
            queue.push_front(std::move(packet)); // served by the main loop
            if (cancel) {
                ReplyCancelledData();
                return Incoming::Cancelled;
            }
            if (options.logPackets)
                Log("data phase abandoned: a command came instead of data");
            return Incoming::Abandoned;
        }
        const std::size_t len = packet.Len();
        // LEN below 2 is refused, which also keeps len - 2 below from wrapping.
        if (packet.Code() != code || len < 2) {
            if (options.logPackets)
                Log("data phase abandoned: a data packet of another command");
            return Incoming::Abandoned;
        }
        // In a numbered packet the first word after the header is the slot number, taken from the
        // first packet only, and the data starts one word later.
        const std::size_t from = numbered ? OFF_RESP_DAT : OFF_DAT;
        if (numbered && first && number)
            *number = packet.Word(OFF_DAT);
        data->insert(data->end(), packet.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     packet.bytes.begin() + static_cast<std::ptrdiff_t>(OFF_DAT + len));
        // Every packet counts LEN - 2 whether numbered or not. Example: WriteTemplate announcing
        // 498 makes the target 496, and the loop stops once the counted bytes reach it.
        counted += len - 2;
        first = false;
    } while (counted < target);
    return Incoming::Done;
}

void SimulatedModule::Impl::ReadTemplate(int slot)
{
    const std::uint16_t code = CMD_READ_TEMPLATE;
    std::vector<std::uint8_t> record;
    int refusal = 0, size = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        size = model.templateSize;
        if (!ValidSlot(slot))
            refusal = RESULT_INVALID_TEMPLATE_NO;
        else if (const auto it = slots.find(slot); it == slots.end())
            refusal = RESULT_TEMPLATE_EMPTY;
        else
            record = it->second;
    }
    if (refusal) {
        Reply(code, false, static_cast<std::uint16_t>(refusal));
        return;
    }
    SendRecord(code, size, record, true, static_cast<std::uint16_t>(slot));
}

void SimulatedModule::Impl::WriteTemplate(std::size_t announced)
{
    const std::uint16_t code = CMD_WRITE_TEMPLATE;
    std::size_t recordSize, hostRecord;
    {
        std::lock_guard<std::mutex> lock(mutex);
        recordSize = static_cast<std::size_t>(model.RecordSize());
        hostRecord = static_cast<std::size_t>(model.templateSize) + 2;
    }
    // The announced length is the host's record, templateSize + 2 bytes; it may be longer (the
    // host grows its count by 2 a packet), never shorter. The module keeps the first
    // recordSize bytes that arrive: on a PLX model the template without the host's 2 more.
    if (announced < hostRecord || announced > MAX_ANNOUNCED) {
        Reply(code, false, RESULT_INVALID_PARAMETER);
        return;
    }
    if (!Reply(code, true, static_cast<std::uint16_t>(announced)))
        return;
    std::vector<std::uint8_t> data;
    int number = 0;
    if (ReceiveHostData(code, announced - 2, true, &data, &number) != Incoming::Done)
        return;

    std::unique_lock<std::mutex> lock(mutex);
    int refusal = 0, holder = 0;
    // The slot comes from the first data packet, so it can only be checked after the transfer. A
    // refusal then ends the phase with a data packet.
    if (!ValidSlot(number))
        refusal = RESULT_INVALID_TEMPLATE_NO;
    else if (slots.count(number))
        refusal = RESULT_TEMPLATE_EXISTS;
    else if (data.size() < recordSize)
        refusal = RESULT_INVALID_TEMPLATE_DATA;
    else if (settings.duplicationCheck &&
             (holder = SlotOfFinger(TemplateFinger(data.data(), recordSize))) != 0)
        refusal = RESULT_DUPLICATED_ID;
    if (!refusal) {
        slots[number] = std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(recordSize));
        dirty = true;
    }
    lock.unlock();
    if (refusal)
        ReplyData(code, false, static_cast<std::uint16_t>(refusal), refusal == RESULT_DUPLICATED_ID ? holder : -1);
    else
        ReplyData(code, true, static_cast<std::uint16_t>(number));
}

void SimulatedModule::Impl::GetEnrollData()
{
    const std::uint16_t code = CMD_GET_ENROLL_DATA;
    std::vector<std::uint8_t> record;
    int size;
    {
        std::lock_guard<std::mutex> lock(mutex);
        record = ramRecord;
        size = model.templateSize;
    }
    // An empty RAM record means no Enroll and Store in RAM has completed.
    if (record.empty()) {
        Reply(code, false, RESULT_TEMPLATE_EMPTY); // nothing enrolled in RAM
        return;
    }
    SendRecord(code, size, record, false, 0);
}

void SimulatedModule::Impl::GetFeatureData()
{
    const std::uint16_t code = CMD_GET_FEATURE_DATA_OF_CAPTURED_FP;
    int finger = 0;
    if (!CaptureOrFail(code, &finger))
        return;
    std::vector<std::uint8_t> record;
    int size;
    {
        std::lock_guard<std::mutex> lock(mutex);
        size = model.templateSize;
        // The captured finger's record is made fresh and sent, not stored.
        record = MakeTemplateRecord(finger, model.RecordSize());
    }
    SendRecord(code, size, record, false, 0);
}

// The command phase of the two downloaded-feature commands: refused on the PLX models (which
// lack them) and for a length that cannot hold a record; otherwise accepted with the length.
// False when the command has been answered and ends here.
bool SimulatedModule::Impl::AcceptDownload(std::uint16_t code, std::size_t announced,
                                           std::size_t* pRecordSize)
{
    bool plx;
    {
        std::lock_guard<std::mutex> lock(mutex);
        plx = model.plx;
        *pRecordSize = static_cast<std::size_t>(model.RecordSize());
    }
    if (plx) {
        ReplyUnsupported(code);
        return false;
    }
    // The lower bound is RecordSize itself, not templateSize + 2 as in WriteTemplate, so a
    // PLX-sized bound never applies here. The function also returns false when the accepting
    // answer cannot be sent.
    if (announced < *pRecordSize || announced > MAX_ANNOUNCED) {
        Reply(code, false, RESULT_INVALID_PARAMETER);
        return false;
    }
    return Reply(code, true, static_cast<std::uint16_t>(announced));
}

void SimulatedModule::Impl::VerifyDownloaded(std::size_t announced)
{
    const std::uint16_t code = CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    std::size_t recordSize = 0;
    if (!AcceptDownload(code, announced, &recordSize))
        return;
    std::vector<std::uint8_t> feature;
    if (ReceiveHostData(code, announced - 2, false, &feature, nullptr) != Incoming::Done)
        return;
    // A feature shorter than a record reads as finger 0, which never matches because of the
    // expected != 0 test.
    const int expected = feature.size() >= recordSize ? TemplateFinger(feature.data(), recordSize) : 0;

    int finger = 0;
    // A cancel ends the data phase under the cancel's code.
    if (!CaptureOrFail(code, &finger, true))
        return;
    if (expected != 0 && expected == finger)
        ReplyData(code, true, 0);
    else
        ReplyData(code, false, RESULT_VERIFY_NG);
}

void SimulatedModule::Impl::IdentifyDownloaded(std::size_t announced)
{
    const std::uint16_t code = CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP;
    std::size_t recordSize = 0;
    if (!AcceptDownload(code, announced, &recordSize))
        return;
    std::vector<std::vector<std::uint8_t>> features;
    for (int index = 1; index <= 2; ++index) {
        std::vector<std::uint8_t> feature;
        int number = 0;
        if (ReceiveHostData(code, announced - 2, true, &feature, &number) != Incoming::Done)
            return;
        // Together the two resizes leave exactly recordSize bytes: a short feature is zero-padded
        // and a long one is cut.
        feature.resize(std::max(feature.size(), recordSize));
        feature.resize(recordSize);
        features.push_back(std::move(feature));
        // Only the first feature is acknowledged, with the number its packets carried. The second
        // leads on to the identification.
        if (index == 1 && !ReplyData(code, true, static_cast<std::uint16_t>(number)))
            return;
    }
    // With a finger already on the sensor the answer is the identification itself; otherwise
    // the module reports that the features arrived, waits for a finger under the finger
    // time-out and then answers with the identification.
    int finger = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        downloaded = features;
        // A finger already on the sensor is taken directly, without CaptureFinger, so no
        // bad-quality count applies to it.
        finger = placedFinger;
        placedFinger = 0;
    }
    if (finger == 0) {
        if (!ReplyData(code, true, PROGRESS_DOWNLOADED))
            return;
        // A cancel ends the data phase under the cancel's code.
        if (!CaptureOrFail(code, &finger, true))
            return;
    }
    // Answers with 1 or 2, the first downloaded feature whose finger matches.
    for (std::size_t i = 0; i < features.size(); ++i) {
        if (TemplateFinger(features[i]) == finger) {
            ReplyData(code, true, static_cast<std::uint16_t>(i + 1));
            return;
        }
    }
    ReplyData(code, false, RESULT_IDENTIFY_NG);
}

void SimulatedModule::Impl::LedControl(const InPacket& packet)
{
    const std::uint16_t code = CMD_SLED_CONTROL;
    std::vector<std::uint8_t> led;
    const std::uint16_t len = packet.Len();
    // Two forms are accepted: LEN 2 with parameter 0 or 1 gives one byte, and LEN 3 whose third
    // byte is LED_TRIPLE_MARK gives bytes 6 to 8. Any other form is refused.
    if (len == 2 && packet.Param() <= 1)
        led = {static_cast<std::uint8_t>(packet.Param())};
    else if (len == 3 && packet.bytes[8] == LED_TRIPLE_MARK)
        led = {packet.bytes[6], packet.bytes[7], packet.bytes[8]};
    if (led.empty()) {
        Reply(code, false, RESULT_INVALID_PARAMETER);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        settings.led = led;
    }
    Reply(code, true, 0);
}

} // namespace sim
