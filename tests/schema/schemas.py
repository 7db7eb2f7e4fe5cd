"""The JSON Schemas of doc/ and their validators, as the schema tests share them: Debian's
python3-jsonschema, draft 7, each schema checked against the draft's own schema first.

A test that needs them calls validators(), which ends the test as skipped (status 77, with the
reason) where this interpreter has no jsonschema.
"""
import json
import os
import sys

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DOC = os.path.join(PROJECT, "doc")
NAMES = ("figures-explain.schema.json", "figures-batch.schema.json", "figures-python.schema.json")
OCTETS = "application/octet-stream"
SKIPPED = 77


def load_schemas():
    """Each schema of doc/ by its file's name, which is also its $id."""
    schemas = {}
    for name in NAMES:
        with open(os.path.join(DOC, name), encoding="utf-8") as file:
            schemas[name] = json.load(file)
        if schemas[name].get("$id") != name:
            raise AssertionError(f"doc/{name}: its $id is not its name")
    return schemas


class ByteString(str):
    """A Python module's bytes, as the string of one character per byte the JSON holds, so that
    the schema's enums and patterns read it; the validator tells it from a str."""


def json_terms(value):
    """A Python module's value in JSON's terms: bytes as ByteString, tuples as lists."""
    if isinstance(value, bytes):
        return ByteString(value.decode("latin-1"))
    if isinstance(value, dict):
        return {key: json_terms(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [json_terms(item) for item in value]
    return value


class Validators:
    """A draft 7 validator for each output: figures-explain's object, a line of figures-batch's
    report, and the Python module's run() and explain() values."""

    def __init__(self, jsonschema):
        self.jsonschema = jsonschema
        self.schemas = load_schemas()
        for name, schema in self.schemas.items():
            try:
                jsonschema.Draft7Validator.check_schema(schema)
            except jsonschema.SchemaError as error:
                raise AssertionError(f"doc/{name} is no draft 7 schema: {error.message}") from error
        self.explain = self.validator(self.schemas["figures-explain.schema.json"])
        self.batch = self.validator(self.schemas["figures-batch.schema.json"])
        # The module's validator reads the schemas without their $schema, which would choose
        # draft 7's own validator for each of them as it enters it.
        plain = {name: {key: item for key, item in schema.items() if key != "$schema"}
                 for name, schema in self.schemas.items()}
        python = plain["figures-python.schema.json"]
        kind = self.module_kind()
        self.python_run = self.validator(python["definitions"]["run"], python, kind, plain)
        self.python_explain = self.validator(python["definitions"]["explain"], python, kind,
                                             plain)

    def validator(self, schema, document=None, kind=None, store=None):
        kind = kind or self.jsonschema.Draft7Validator
        base = document or schema
        resolver = self.jsonschema.RefResolver(base["$id"], base, store=dict(store or self.schemas))
        return kind(schema, resolver=resolver)

    def module_kind(self):
        """Draft 7 with the module's strings: where the schema marks bytes, a bytes object (a
        ByteString), and elsewhere a str alone."""
        jsonschema = self.jsonschema
        plain_type = jsonschema.Draft7Validator.VALIDATORS["type"]

        def typed(validator, types, instance, schema):
            if schema.get("contentMediaType") == OCTETS:
                if not isinstance(instance, ByteString):
                    yield jsonschema.ValidationError(f"{instance!r} is not bytes")
                return
            if isinstance(instance, ByteString):
                yield jsonschema.ValidationError(f"bytes {instance!r} where a str is asked for")
                return
            yield from plain_type(validator, types, instance, schema)
        return jsonschema.validators.extend(jsonschema.Draft7Validator, {"type": typed})

    @staticmethod
    def problems(validator, value):
        """Each way the value breaks its schema, in words, with where it is."""
        found = []
        for error in sorted(validator.iter_errors(value), key=lambda error: list(error.path)):
            where = "".join(f"[{step!r}]" for step in error.absolute_path) or "the top"
            found.append(f"at {where}: {error.message[:300]}")
        return found

    def explain_problems(self, value):
        return self.problems(self.explain, value)

    def batch_problems(self, value):
        return self.problems(self.batch, value)

    def run_problems(self, run):
        return self.problems(self.python_run, json_terms(run))

    def module_explain_problems(self, value):
        return self.problems(self.python_explain, json_terms(value))


def validators():
    """The validators, or the test ends as skipped, saying why."""
    try:
        import jsonschema
    except ImportError:
        print(f"skipped: no jsonschema for {sys.executable} (Debian's python3-jsonschema)")
        sys.exit(SKIPPED)
    return Validators(jsonschema)


def emulated(emulator_words, program):
    """The command that runs a built program, through the emulator of a cross build."""
    return emulator_words.split() + [program]
