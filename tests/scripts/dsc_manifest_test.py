#!/usr/bin/env python3
"""The DSC resource's manifest against DSC v3's published resource-manifest
schema (the bundle, its $defs registered by their $id), its embedded
instance schema against JSON Schema 2020-12, the example configuration
document's instances against that embedded schema, and the manifest's
version against the utility's.

usage: dsc_manifest_test.py MANIFEST BUNDLE RESOURCE_H CONFIG_DOCUMENT
"""
import json
import re
import sys

import jsonschema

DRAFT = jsonschema.Draft202012Validator
# The short names DSC's documents use for the bundle's own schemas.
ALIASES = ("https://aka.ms/dsc/schemas/v3/",
           "https://raw.githubusercontent.com/PowerShell/DSC/main/schemas/v3/")


def validator(schema, bundle):
    """A validator of `schema` that resolves every $id of the bundle, under
    its own name and under DSC's short one."""
    resources = {}
    for uri, part in bundle.get("$defs", {}).items():
        resources[uri] = part
        long_prefix = ALIASES[1]
        if uri.startswith(long_prefix):
            resources[ALIASES[0] + uri[len(long_prefix):]] = part
    resources[bundle["$id"]] = bundle
    try:
        import referencing
        import referencing.jsonschema
        registry = referencing.Registry().with_resources(
            (uri, referencing.Resource.from_contents(
                part, default_specification=referencing.jsonschema.DRAFT202012))
            for uri, part in resources.items())
        return DRAFT(schema, registry=registry)
    except ImportError:  # jsonschema before 4.18: a resolver with a store
        # That version cannot follow the metaschemas' dynamic references:
        # the bundle's reference to them (an embedded schema's properties
        # must be schemas) is let pass here, and check_schema checks the
        # embedded schema against its metaschema instead.
        for meta in (jsonschema.Draft202012Validator, jsonschema.Draft201909Validator,
                     jsonschema.Draft7Validator):
            resources[meta.META_SCHEMA["$id"]] = {}
            resources[meta.META_SCHEMA["$id"].rstrip("#")] = {}
        # The bundle itself is no referrer: that version takes a property
        # named "$id" in it for an identifier.
        resolver = jsonschema.RefResolver(bundle["$id"], {}, store=resources)
        return DRAFT(schema, resolver=resolver)


def errors(valid, instance):
    return ["%s: %s" % ("/".join(map(str, e.absolute_path)) or "(root)", e.message)
            for e in valid.iter_errors(instance)]


def main():
    manifest_path, bundle_path, resource_h, document_path = sys.argv[1:5]
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    with open(bundle_path, encoding="utf-8") as f:
        bundle = json.load(f)
    failures = []

    failures += ["manifest: " + e for e in errors(validator(bundle, bundle), manifest)]

    embedded = manifest.get("schema", {}).get("embedded")
    if embedded is None:
        failures.append("manifest: no embedded instance schema")
    else:
        try:
            DRAFT.check_schema(embedded)
        except jsonschema.SchemaError as e:
            failures.append("embedded schema: " + e.message)
        instance_schema = validator(embedded, bundle)
        with open(document_path, encoding="utf-8") as f:
            document = json.load(f)
        found = 0
        for resource in document.get("resources", []):
            if resource.get("type") != manifest["type"]:
                continue
            found += 1
            failures += ["%s: %s" % (resource.get("name"), e)
                         for e in errors(instance_schema, resource.get("properties"))]
        if found == 0:
            failures.append("%s names no %s" % (document_path, manifest["type"]))
        # The schema refuses what the resource refuses.
        wrong = dict(document["resources"][0]["properties"], connections="many")
        if not errors(instance_schema, wrong):
            failures.append("embedded schema: a connections value that is no number passes")

    with open(resource_h, encoding="utf-8") as f:
        version = re.search(r'#define KRN_VERSION_TEXT\s+"(\d+\.\d+\.\d+)\.\d+"', f.read())
    if version is None or manifest.get("version") != version.group(1):
        failures.append("manifest: version %r is not the utility's %r" %
                        (manifest.get("version"), version and version.group(1)))

    for method in ("get", "test", "set", "whatIf"):
        entry = manifest.get(method, {})
        if entry.get("executable") != "krnconfig.com" or entry.get("input") != "stdin":
            failures.append("manifest: %s must run krnconfig.com with the instance on stdin" % method)

    for failure in failures:
        print("FAILED:", failure)
    if failures:
        return 1
    print("the manifest validates; the example instance validates; version", manifest["version"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
