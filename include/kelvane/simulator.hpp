// A simulated module in this process, for tests and demonstrations without hardware: it speaks
// the module's protocol on a pseudo-terminal, which a Module opens like any serial port.
//
//     kelvane::Simulator sim{"KT06"};
//     kelvane::Module module{sim.port()};
//
// Module("sim") starts one of its own. A finger arrives by itself finger_delay_ms after a
// finger command starts, so enrol, verify and identify work with nobody at the sensor; the
// same finger gives the same template every time. Every member may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelvane/export.hpp"

namespace kelvane {

namespace detail {
struct SimulatorState;
}

struct SimulatorOptions
{
    std::string model = "KT06";      // in any case: KT06, KT17, KT22, KT41, KT63, KT63A, PLX290, PLX340T
    bool pace = false;               // bytes take their wire time at baud (10 bits a byte)
    std::uint32_t baud = 115200;     // the rate the module answers at: one of the module's rates
    int finger_delay_ms = 300;       // the automatic finger's delay; negative: none comes
    int finger = 1;                  // which finger arrives by itself
    std::string state_file;          // keeps templates and settings between runs when set
};

class KELVANE_API Simulator
{
public:
    // Starts the module; throws UsageError when baud is none of the module's rates or for a
    // model it lacks, PortError when no pseudo-terminal can be opened.
    explicit Simulator(const SimulatorOptions& options = {});
    explicit Simulator(const std::string& model);
    ~Simulator(); // stops it (saving the state file)
    Simulator(Simulator&&) noexcept;
    Simulator& operator=(Simulator&&) noexcept;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The pseudo-terminal to open (a path such as /dev/pts/3).
    std::string port() const;
    std::string model() const; // the device name it reports (a KT22 reports "KT17")
    std::uint32_t baud() const;

    // Fingers: finger numbers 1..59999. A placed finger stays until a capture takes it or it
    // is lifted. An unknown finger matches no template.
    void place_finger(int finger);
    void place_unknown_finger();
    void lift_finger();
    // The automatic finger (delay_ms < 0: off).
    void set_auto_finger(int delay_ms, int finger = 1);
    // True while a command waits for a finger.
    bool waiting_for_finger() const;

    // The module's templates: finger's template stored into slot (false for a slot the model
    // lacks), the occupied slots, and clearing them all.
    bool enroll(int slot, int finger);
    std::vector<int> slots() const;
    void clear_all();

    // Stops the module; its port goes away. Safe to call twice.
    void stop() noexcept;

private:
    std::unique_ptr<detail::SimulatorState> m_impl;
};

} // namespace kelvane
