"""kelvane.Store against simulated modules in this process, on a SQLite store of the test's own."""
import pytest

import kelvane


@pytest.fixture
def store(tmp_path):
    return kelvane.Store(f"sqlite:{tmp_path}/store.db", key_file=tmp_path / "store.key")


def test_a_person_enrolled_by_name_is_named_at_another_door(store, module, tmp_path):
    assert store.add_person("Ada Lovelace", external_id="E-1001")["fingers"] == []
    prompts = []
    finger = store.enroll(module, "Ada Lovelace", "right-index", on_prompt=prompts.append)
    assert finger["slot"] == 1 and finger["finger"] == "right-index" and finger["model"] == "KT06"
    assert [p.kind for p in prompts][:1] == ["input_finger"]
    assert store.identify(module) == {"slot": 1, "person": {"name": "Ada Lovelace", "external_id": "E-1001"},
                                      "finger": "right-index"}
    assert store.people()[0]["fingers"][0]["slot"] == 1

    exported = store.export_backup(tmp_path / "fleet")
    assert exported["slots"] == [1]
    with kelvane.simulate("KT06", finger_delay_ms=5) as door_sim, kelvane.Module(door_sim.port) as door:
        assert door.restore(exported["folder"])["written"] == [1]
        assert store.identify(door)["person"]["name"] == "Ada Lovelace"
    assert [entry["action"] for entry in store.audit()][-1] == "finger.enroll"
    assert [f["slot"] for f in store.remove_person("Ada Lovelace")] == [1]
    assert store.who(1) is None


def test_an_unknown_person_is_a_key_error(store, module, sim):
    with pytest.raises(KeyError) as caught:
        store.enroll(module, "Grace Hopper", "right-index")
    assert isinstance(caught.value, kelvane.StoreError) and caught.value.kind == "store"
    assert str(caught.value) == "No person is named Grace Hopper in the store."
    store.add_person("Grace Hopper")
    with pytest.raises(ValueError):
        store.enroll(module, "Grace Hopper", "pinky")
    with pytest.raises(kelvane.StoreError):
        store.add_person("Grace Hopper")
    assert sim.slots() == []


def test_an_import_names_the_line_it_refuses(store, module, tmp_path):
    module.enroll(1)
    module.backup(tmp_path / "door1")
    store.add_person("Ada Lovelace")
    (tmp_path / "names.csv").write_text("1,Ada Lovelace,left-thumb\n1,Ada Lovelace,right-index\n")
    with pytest.raises(kelvane.FileError, match=r"names.csv, line 2: slot 1 is named already on line 1"):
        store.import_backup(tmp_path / "door1", tmp_path / "names.csv")
    (tmp_path / "names.csv").write_text("1,Ada Lovelace,left-thumb\n")
    assert store.import_backup(tmp_path / "door1", tmp_path / "names.csv")["adopted"] == [1]
    assert store.identify(module)["finger"] == "left-thumb"
