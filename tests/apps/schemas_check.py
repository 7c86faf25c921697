"""The generated document schemas accept the sample documents and catch what an editor should."""
import copy
import json
import pathlib
import sys

import jsonschema

schemas, content = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
samples = {
    "portal": "portal/config.json",
    "program": "program/config.json",
    "markers": "program/feeds/markers.json",
    "checkpoints": "program/feeds/checkpoints.json",
    "onboarding": "program/feeds/onboarding.json",
    "profile": "program/profile.json",
}
failures = []


def check(kind, document, valid, what):
    schema = json.loads((schemas / f"{kind}.schema.json").read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    errors = list(jsonschema.Draft202012Validator(schema).iter_errors(document))
    if bool(errors) == valid:
        failures.append(f"{kind}: {what}: expected {'valid' if valid else 'invalid'}, got {[e.message for e in errors]}")


for kind, sample in samples.items():
    check(kind, json.loads((content / sample).read_text()), True, sample)

# The players feed comes from the checkpoints address; a players record holds fewer keys.
players = json.loads((content / "program/feeds/checkpoints.json").read_text())
for record in players["data"]:
    for key in ("order_id", "clue_type", "timestamp"):
        record.pop(key, None)
check("players", players, True, "the checkpoints sample as player records")

markers = json.loads((content / samples["markers"]).read_text())
portal = json.loads((content / samples["portal"]).read_text())
cases = [
    ("markers", lambda d: d["data"][0].update(id="17"), False, "an integer as a string"),
    ("markers", lambda d: d["data"][0].update(marker_nmae="x"), False, "a misspelt key"),
    ("markers", lambda d: d["data"][0].update(id=2**31), False, "an integer the field cannot hold"),
    ("markers", lambda d: d["data"][0].update(is_ar=None), True, "null, which keeps the initial value"),
    ("markers", lambda d: d.update(data={}), False, "an object for a list"),
    ("portal", lambda d: d["portal"]["hotspots"][0].update(u="left"), False, "a text for a number"),
    ("portal", lambda d: d["portal"].pop("sponsor"), True, "an absent key"),
]
for kind, change, valid, what in cases:
    document = copy.deepcopy(markers if kind == "markers" else portal)
    change(document)
    check(kind, document, valid, what)
check("portal", [], False, "an array for the document")

print("\n".join(failures) or "all schemas behave")
sys.exit(1 if failures else 0)
