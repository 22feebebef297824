// What the fleet layer's tests stand on: a fresh store on each engine (SQLite, and PostgreSQL on
// the cluster the fixture store_postgres starts; its cases are skipped without it), the English
// texts the layers word their problems in, and a backup folder of a simulated module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/Store.h"
#include "support/OpsModule.h"
#include "support/StoreTestEnv.h"

namespace fleettest {

using storetest::TestEngine;

// The string table's English texts for the layers' words, as the library sets them.
void UseEnglishTexts();

// A fresh store on an engine, open, its key file made on first use.
class TestStore
{
public:
    explicit TestStore(TestEngine engine);
    store::Store& operator*() { return *m_store; }
    store::Store* operator->() { return m_store.get(); }
    const storetest::FreshStore& fresh() const { return m_fresh; }

private:
    storetest::FreshStore m_fresh;
    std::unique_ptr<store::Store> m_store;
};

// True (with the test skipped) when the engine cannot run here: PostgreSQL without the cluster.
bool EngineMissing(TestEngine engine);

// Writes a whole backup of the module (as `backup` writes it) into folder; false on a failure.
bool BackupModule(opstest::OpsModule& module, const std::string& folder);

} // namespace fleettest
