// Takes the fuzzer's input apart: a few control bytes at the front, the rest is the wire.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/Commands.h"

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // The next byte, 0 once the input is used up.
    std::uint8_t Byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    std::uint16_t Word()
    {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    const std::uint8_t* Rest() const { return m_data + m_pos; }
    std::size_t RestSize() const { return m_size - m_pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Every code the module may be asked or may answer with, the two host procedures included.
inline constexpr std::uint16_t FUZZ_CODES[] = {
    CMD_VERIFY, CMD_IDENTIFY, CMD_ENROLL, CMD_ENROLL_ONE_TIME, CMD_CLEAR_TEMPLATE,
    CMD_CLEAR_ALL_TEMPLATE, CMD_GET_EMPTY_ID, CMD_GET_TEMPLATE_STATUS, CMD_GET_BROKEN_TEMPLATE,
    CMD_READ_TEMPLATE, CMD_WRITE_TEMPLATE, CMD_SET_SECURITY_LEVEL, CMD_GET_SECURITY_LEVEL,
    CMD_SET_FINGER_TIME_OUT, CMD_GET_FINGER_TIME_OUT, CMD_SET_DEVICE_ID, CMD_GET_DEVICE_ID,
    CMD_GET_FW_VERSION, CMD_FINGER_DETECT, CMD_SET_BAUDRATE, CMD_SET_DUPLICATION_CHECK,
    CMD_GET_DUPLICATION_CHECK, CMD_ENTER_STANDBY_MODE, CMD_ENROLL_AND_STORE_IN_RAM,
    CMD_GET_ENROLL_DATA, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP,
    CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP, CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP,
    CMD_SET_OPERATION_MODE, CMD_GET_OPERATION_MODE, CMD_GET_DEVICE_NAME, CMD_SLED_CONTROL,
    CMD_IDENTIFY_FREE, CMD_GET_ENROLL_COUNT, CMD_CHANGE_TEMPLATE, CMD_UP_IMAGE, CMD_FP_CANCEL,
    CMD_TEST_CONNECTION, CMD_UNSUPPORTED, HOST_UPLOAD_ALL_TEMPLATES, HOST_DOWNLOAD_ALL_TEMPLATES,
};
inline constexpr std::size_t FUZZ_CODE_COUNT = sizeof FUZZ_CODES / sizeof FUZZ_CODES[0];

// A code from a selector byte and a raw word: the catalogue by index, any word beyond it.
inline std::uint16_t FuzzCode(std::uint8_t selector, std::uint16_t raw)
{
    return selector < FUZZ_CODE_COUNT ? FUZZ_CODES[selector] : raw;
}

// Model names the host tells apart.
inline constexpr const char* FUZZ_MODELS[] = {"", "KT06", "KT41", "KT63A", "PLX340T", "PLX290"};
inline constexpr std::size_t FUZZ_MODEL_COUNT = sizeof FUZZ_MODELS / sizeof FUZZ_MODELS[0];
