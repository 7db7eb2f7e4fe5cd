"""The exit status figures-explain must end with for the picture its JSON explains: 0 for a run
that completes with no warning but notes, 1 for a mistake or a run that stops, whatever form
the report takes."""


def expected_status(explained):
    mistaken = any(warning["severity"] != "note" for warning in explained["warnings"])
    return 0 if explained["status"] == 0 and not mistaken else 1
