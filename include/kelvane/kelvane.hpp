// libkelvane: fingerprint modules on serial ports, from C++.
//
//     #include <kelvane/kelvane.hpp>
//
//     kelvane::Module m{"/dev/ttyUSB0", 115200}; // opens, tests the connection, identifies
//     kelvane::Info i = m.info();
//     int slot = m.enroll(5, [](const kelvane::Prompt& p) { std::puts(p.text.c_str()); });
//     bool same = m.verify(5);
//     m.backup("/srv/modules/door1");
//
// Build with pkg-config (`pkg-config --cflags --libs kelvane`) or CMake
// (`find_package(Kelvane)`, `target_link_libraries(app PRIVATE Kelvane::kelvane)`); C++17.
// Failures are exceptions derived from kelvane::Error (error.hpp). A simulated module in the
// same process ("sim", or kelvane::Simulator) stands in for a device in tests.
#pragma once

#include "kelvane/command.hpp"
#include "kelvane/error.hpp"
#include "kelvane/module.hpp"
#include "kelvane/simulator.hpp"
#include "kelvane/store.hpp"
#include "kelvane/version.hpp"
