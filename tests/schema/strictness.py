"""The faults a writer of the JSON could make, each planted in a real output, which the schemas
must refuse: a key renamed, missing or added, a value of another type, a word outside its
list, a record without its version or of another one, and values that break the form's rules.
"""
import copy


def schema_keys(schema):
    """Every key the schema names in its objects' properties."""
    keys = set()

    def walk(node):
        if isinstance(node, dict):
            if isinstance(node.get("properties"), dict):
                keys.update(node["properties"])
            for item in node.values():
                walk(item)
        elif isinstance(node, list):
            for item in node:
                walk(item)
    walk(schema)
    return keys


def undescribed(schema):
    """The keys of the schema's objects that have no description, by their path: each key is
    described where it is, in the definition it refers to in the same file, or in the other file
    it refers to. The conditions (if, then, else) only narrow keys described elsewhere."""
    found = []

    def described(node):
        while "description" not in node and node.get("$ref", "").startswith("#/"):
            target = schema
            for part in node["$ref"][2:].split("/"):
                target = target[part]
            node = target
        return "description" in node or "$ref" in node

    def walk(node, path):
        if isinstance(node, dict):
            found.extend(f"{path}/properties/{key}"
                         for key, item in node.get("properties", {}).items()
                         if not described(item))
            for key, item in node.items():
                if key not in ("if", "then", "else"):
                    walk(item, f"{path}/{key}")
        elif isinstance(node, list):
            for item in node:
                walk(item, path)
    walk(schema, "")
    return found


def renamed(value, old, new):
    """The object with the key old as new, in its place."""
    items = [(new if key == old else key, item) for key, item in value.items()]
    value.clear()
    value.update(items)


def step(value):
    return value["figures"][0]["steps"][0]


def frame(value, kind):
    return next(item for item in value["frames"] if item["kind"] == kind)


# (what the fault is, the output it is planted in, how): bars is the kept JSON of examples/bars
# (its walk and summary), stopped that of a missing picture (its code).
EXPLAIN_FAULTS = [
    ("no format version", "bars", lambda v: v.pop("formatVersion")),
    ("format version 2", "bars", lambda v: v.update(formatVersion=2)),
    ("the format version as a string", "bars", lambda v: v.update(formatVersion="1")),
    ("a key renamed", "bars", lambda v: renamed(v["figures"][0], "carriedStep", "carried")),
    ("a key added", "bars", lambda v: v.update(extra=1)),
    ("a key added to a step", "bars", lambda v: step(v).update(extra=1)),
    ("a key missing", "bars", lambda v: v["summary"].pop("L")),
    ("a step's key missing", "bars", lambda v: step(v).pop("taken")),
    ("the status as a string", "bars", lambda v: v.update(status="0")),
    ("a size as a string", "bars", lambda v: v["figures"][0].update(size="2")),
    ("a status beyond 255", "bars", lambda v: v.update(status=256)),
    ("a move outside its words", "bars", lambda v: step(v).update(move="sideways")),
    ("a direction outside its words", "bars", lambda v: step(v).update(lastStep="up")),
    ("a cell of three numbers", "bars", lambda v: step(v).update(to=[1, 1, 1])),
    ("a cell at row 0", "bars", lambda v: step(v).update(to=[0, 1])),
    ("a grid row of another byte", "bars", lambda v: v["grid"].__setitem__(0, "##xx# ")),
    ("a byte beyond U+00FF", "bars", lambda v: v.update(result="2 1\u0100")),
    ("a role outside its words", "bars", lambda v: v["roles"][0].update(role="header")),
    ("roleWords without passed", "bars", lambda v: v["roleWords"].pop("passed")),
    ("a summary's moment with its figure", "bars",
     lambda v: frame(v, "summary").update(figure=1)),
    ("a move's moment without its step", "bars", lambda v: frame(v, "move").pop("step")),
    ("an end's moment with a move", "bars", lambda v: frame(v, "end").update(move="down")),
    ("a moment's takes false", "bars", lambda v: frame(v, "start").update(takes=False)),
    ("a moment's size null", "bars", lambda v: frame(v, "move").update(size=None)),
    ("a warning of an unknown kind", "bars",
     lambda v: v["warnings"].append({"kind": "made-up", "severity": "note", "text": "x"})),
    ("a warning's severity outside its words", "bars",
     lambda v: v["warnings"].append({"kind": "zero-count", "severity": "fatal", "text": "x"})),
    ("a code's name outside the table", "stopped",
     lambda v: v["code"].update(name="NOT_THERE")),
    ("a code without its words", "stopped", lambda v: v["code"].pop("words")),
    ("a header count of another type", "bars", lambda v: v["header"].update(rows=2)),
    ("a skip's end outside its words", "bars", lambda v: v["header"]["skip"].update(end="LF")),
]

# In batch's lines: folder the record of a complete folder, stopped of a stopped one, compared
# one of --compare --warnings, summary the summary record.
BATCH_FAULTS = [
    ("a record without its version", "folder", lambda v: v.pop("formatVersion")),
    ("a summary without its version", "summary", lambda v: v.pop("formatVersion")),
    ("a summary of version 2", "summary", lambda v: v.update(formatVersion=2)),
    ("the folder's key renamed", "folder", lambda v: renamed(v, "folder", "name")),
    ("a key added", "folder", lambda v: v.update(extra=None)),
    ("a key missing", "folder", lambda v: v.pop("cause")),
    ("the status as a string", "folder", lambda v: v.update(status="0")),
    ("the result as a number", "folder", lambda v: v.update(result=11)),
    ("a folder not entered with a status", "folder", lambda v: v.update(error="gone")),
    ("a folder named again and not entered", "folder",
     lambda v: v.update(status=None, result=None, error="gone", sameAs="a")),
    ("a folder not run without why", "folder", lambda v: v.update(status=None, result=None)),
    ("a stop without its code", "stopped", lambda v: v.update(code=None)),
    ("a code without a stop", "folder",
     lambda v: v.update(code={"number": 2, "name": "FILE_NOT_FOUND", "words": "file not found"})),
    ("onDisk without same", "compared", lambda v: v.pop("same")),
    ("same as a string", "compared", lambda v: v.update(same="true")),
    ("onDiskLonger false", "compared", lambda v: v.update(onDiskLonger=False)),
    ("a warning of an unknown kind", "compared", lambda v: v.update(warnings=["made-up"])),
    ("a summary's key renamed", "summary", lambda v: renamed(v["summary"], "notEntered", "gone")),
    ("a summary's key added", "summary", lambda v: v["summary"].update(extra=0)),
    ("a summary's count negative", "summary", lambda v: v["summary"].update(complete=-1)),
    ("a summary's count as a string", "summary", lambda v: v["summary"].update(folders="3")),
    ("a shard not K/N", "summary", lambda v: v["summary"].update(shard="0")),
    ("a digest in capitals", "summary",
     lambda v: v["summary"].update(list=v["summary"]["list"].upper())),
    ("a stop's code that is no number", "summary",
     lambda v: v["summary"]["stopped"].update(x=1)),
    ("a warning count of an unknown kind", "summary",
     lambda v: v["summary"].update(warnings={"made-up": 1})),
]


def unrefused(problems_of, faults, outputs):
    """The faults the schema takes, each planted in a copy of its output, in words."""
    taken = []
    for words, base, plant in faults:
        value = copy.deepcopy(outputs[base])
        plant(value)
        if not problems_of(value):
            taken.append(f"the schema takes a planted fault: {words}")
    return taken
