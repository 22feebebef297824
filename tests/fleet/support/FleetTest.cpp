/*
 * Test helpers for the fleet layer: English texts for problem messages, a store opened fresh on a
 * chosen engine, a check for whether PostgreSQL is available, and a whole backup of a simulated
 * module written to a folder.
 */
#include "support/FleetTest.h"

#include "ops/Backup.h"
#include "platform/StringTableData.h"
#include "protocol/Strings.h"

namespace fleettest {

void UseEnglishTexts()
{
    SetStringLookup([](int id) { return std::string(texts::TextOrEnglish("en", id)); });
}

TestStore::TestStore(TestEngine engine) : m_fresh(engine)
{
    m_store = store::Store::Open(m_fresh.url(), m_fresh.keyFile(), true);
}

bool EngineMissing(TestEngine engine)
{
    return engine == TestEngine::Postgres && !storetest::PostgresCluster::Get();
}

bool BackupModule(opstest::OpsModule& module, const std::string& folder)
{
    const ops::BackupResult result = ops::BackupToFolder(module.session, folder, {}, {}, nullptr);
    // A backup counts only when it was published and its manifest says it is complete.
    return result.published && result.manifest.complete;
}

} // namespace fleettest
