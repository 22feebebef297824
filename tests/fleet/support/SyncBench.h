// What the fleet's tests stand on: a door module registered in a fresh store (on the engine a
// test names), and a desk module where fingers are enrolled before they go into the store.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fleet/Sync.h"
#include "store/Store.h"
#include "support/OpsModule.h"
#include "support/StoreTestEnv.h"

namespace fleettest {

using storetest::TestEngine;

class SyncBench : public testing::Test
{
public:
    virtual TestEngine Engine() const = 0;

    void SetUp() override;

    // A person (added when new) with finger 1 in slot, enrolled at the desk, not on the door.
    store::FingerEntry Enrol(const std::string& name, int slot);
    fleet::SyncReport Sync(fleet::SyncOptions options = {});
    // What the door holds in slot, as the store's digest of it (none when empty).
    std::optional<store::Digest> OnDoor(int slot);
    std::map<int, store::Digest> Placed();
    // The door holds exactly the store's fingers for it (slots 1..20), each placed with its digest.
    void ExpectInStep();

    std::unique_ptr<storetest::FreshStore> fresh;
    std::unique_ptr<store::Store> db;
    opstest::OpsModule door;
    opstest::OpsModule desk;
    store::ModuleEntry module;
};

} // namespace fleettest
