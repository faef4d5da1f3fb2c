#!/usr/bin/env python3
"""Writes a large synthetic OpenAPI 3.0 description in the shape of the
large public APIs that clients are generated from: hundreds of operations in
dozens of tags, thousands of schemas with nested objects, allOf extensions,
enums, nullable references, arrays of references and maps, shared
parameters and responses, and inline request and response bodies. Nothing
in it is taken from a published description; its content is made up and
the same for the same arguments.

    benchmarks/make_large_description.py OUTPUT.json [--tags N]
        [--resources-per-tag N] [--seed N]

The defaults give 32 tags, 736 operations and about 1,900 component
schemas, about 3 MB of JSON.
"""

import argparse
import json
import random

TAGS = [
    "accounts", "billing", "catalog", "checkout", "customers", "deployments",
    "devices", "events", "files", "groups", "invoices", "issues", "jobs",
    "keys", "labels", "logs", "media", "messages", "metrics", "notes",
    "orders", "packages", "payments", "projects", "releases", "reports",
    "repositories", "search", "teams", "tickets", "users", "webhooks",
]

NOUNS = [
    "entry", "record", "rule", "policy", "schedule", "export", "import",
    "revision", "comment", "attachment", "reviewer", "grant", "quota",
    "alert", "snapshot", "variable", "secret", "runner", "artifact", "check",
]

WORDS = [
    "name", "title", "summary", "body", "state", "kind", "url", "html_url",
    "created_at", "updated_at", "closed_at", "size", "count", "position",
    "priority", "weight", "visibility", "locked", "archived", "default_branch",
    "sha", "ref", "node_id", "display_name", "email", "login", "avatar_url",
    "score", "ratio", "limit", "remaining", "reset_at", "language", "topics",
    "labels", "owner", "author", "assignee", "permissions", "settings",
    "metadata", "source", "target", "region", "zone", "version", "checksum",
]


def camel(text):
    return "".join(part.capitalize() for part in text.replace("-", "_").split("_"))


class Builder:
    def __init__(self, seed):
        self.random = random.Random(seed)
        self.schemas = {}
        self.paths = {}

    def ref(self, name):
        return {"$ref": "#/components/schemas/" + name}

    def scalar(self):
        choice = self.random.randrange(12)
        if choice < 4:
            return {"type": "string"}
        if choice == 4:
            return {"type": "string", "format": "date-time"}
        if choice == 5:
            return {"type": "string", "format": "uri"}
        if choice == 6:
            return {"type": "integer", "format": "int64"}
        if choice == 7:
            return {"type": "integer"}
        if choice == 8:
            return {"type": "boolean"}
        if choice == 9:
            return {"type": "number"}
        if choice == 10:
            return {"type": "string", "nullable": True}
        return {"type": "string", "maxLength": 255, "pattern": "^[^\\s]"}

    def properties(self, count, references):
        """count members: scalars mostly, and the shapes that make models
        expensive: nested objects, inline enums, arrays of references,
        nullable references, maps."""
        properties = {}
        words = self.random.sample(WORDS, min(count, len(WORDS)))
        for index, word in enumerate(words):
            shape = self.random.randrange(20)
            if shape == 0:
                properties[word] = {
                    "type": "string",
                    "enum": self.random.sample(
                        ["open", "closed", "draft", "merged", "pending",
                         "active", "disabled", "queued", "failed"], 4),
                    "description": "The state of the " + word + ".",
                }
            elif shape == 1 and references:
                properties[word] = {"type": "array", "items": self.ref(self.random.choice(references))}
            elif shape == 2 and references:
                properties[word] = {"allOf": [self.ref(self.random.choice(references))],
                                    "nullable": True}
            elif shape == 3 and references:
                properties[word] = self.ref(self.random.choice(references))
            elif shape == 4:
                properties[word] = {
                    "type": "object",
                    "properties": {
                        "id": {"type": "integer", "format": "int64"},
                        "login": {"type": "string"},
                        "url": {"type": "string", "format": "uri"},
                        "site_admin": {"type": "boolean"},
                    },
                    "required": ["id", "login"],
                }
            elif shape == 5:
                properties[word] = {"type": "object", "additionalProperties": {"type": "string"}}
            elif shape == 6:
                properties[word] = {"type": "array", "items": {"type": "string"}}
            else:
                properties[word] = dict(self.scalar(), description="The " + word.replace("_", " ") + ".")
        return properties

    def shared(self):
        self.schemas["SimpleUser"] = {
            "type": "object", "description": "A user, as other resources name them.",
            "required": ["id", "login"],
            "properties": {
                "id": {"type": "integer", "format": "int64"}, "login": {"type": "string"},
                "name": {"type": "string", "nullable": True},
                "email": {"type": "string", "nullable": True},
                "avatar_url": {"type": "string", "format": "uri"},
                "type": {"type": "string", "enum": ["User", "Bot", "Organization"]},
                "site_admin": {"type": "boolean"},
            },
        }
        self.schemas["Link"] = {"type": "object", "properties": {"href": {"type": "string"}}}
        self.schemas["Links"] = {"type": "object", "properties": {
            "self": self.ref("Link"), "html": self.ref("Link"), "next": self.ref("Link")}}
        self.schemas["BasicError"] = {"type": "object", "properties": {
            "message": {"type": "string"}, "documentation_url": {"type": "string"},
            "status": {"type": "string"}}}
        self.schemas["ValidationError"] = {
            "type": "object", "required": ["message"],
            "properties": {
                "message": {"type": "string"},
                "errors": {"type": "array", "items": {
                    "type": "object", "required": ["code"],
                    "properties": {"resource": {"type": "string"}, "field": {"type": "string"},
                                   "code": {"type": "string"},
                                   "value": {"oneOf": [{"type": "string"}, {"type": "integer"},
                                                       {"type": "array", "items": {"type": "string"}}]}}}},
            },
        }
        self.schemas["Visibility"] = {"type": "string", "enum": ["public", "private", "internal"]}
        self.schemas["Timestamps"] = {"type": "object", "properties": {
            "created_at": {"type": "string", "format": "date-time"},
            "updated_at": {"type": "string", "format": "date-time"}}}

    def resource(self, tag, noun, earlier):
        """The schemas of one resource of a tag, returning its main name."""
        base = camel(tag) + camel(noun)
        status = base + "Status"
        self.schemas[status] = {"type": "string", "enum": ["queued", "in_progress", "completed",
                                                          "cancelled", "failed"]}
        summary = base + "Summary"
        self.schemas[summary] = {
            "type": "object", "required": ["id", "url"],
            "properties": dict({"id": {"type": "integer", "format": "int64"},
                                "url": {"type": "string", "format": "uri"},
                                "status": self.ref(status)},
                               **self.properties(self.random.randint(3, 7), [])),
        }
        references = ["SimpleUser", "Links", "Timestamps", "Visibility", status] + earlier[-6:]
        item = base
        self.schemas[item] = {
            "type": "object", "description": "A " + noun + " of " + tag + ".",
            "required": ["id", "node_id", "url"],
            "properties": dict({"id": {"type": "integer", "format": "int64"},
                                "node_id": {"type": "string"},
                                "url": {"type": "string", "format": "uri"},
                                "owner": self.ref("SimpleUser"),
                                "status": self.ref(status),
                                "_links": self.ref("Links")},
                               **self.properties(self.random.randint(8, 22), references)),
        }
        self.schemas[base + "Full"] = {
            "allOf": [self.ref(item), {
                "type": "object",
                "properties": dict({"summary": self.ref(summary),
                                    "history": {"type": "array", "items": self.ref(summary)}},
                                   **self.properties(self.random.randint(4, 10), references)),
            }],
        }
        if self.random.randrange(3) == 0:
            self.schemas[base + "Event"] = {
                "oneOf": [self.ref(item), self.ref(summary)],
            }
        self.schemas[base + "Settings"] = {
            "type": "object",
            "properties": {
                "enabled": {"type": "boolean"},
                "visibility": self.ref("Visibility"),
                "limits": {"type": "object", "properties": {
                    "daily": {"type": "integer"}, "monthly": {"type": "integer"},
                    "burst": {"type": "object", "properties": {
                        "size": {"type": "integer"}, "window": {"type": "string"}}}}},
                "labels": {"type": "object", "additionalProperties": {"type": "string"}},
            },
        }
        kind = base + "Kind"
        self.schemas[kind] = {"type": "string", "enum": self.random.sample(
            ["manual", "scheduled", "push", "pull", "api", "import", "mirror", "fork"], 5)}
        self.schemas[base + "Permissions"] = {
            "type": "object", "required": ["admin"],
            "properties": {word: {"type": "boolean"} for word in
                           ["admin", "maintain", "push", "triage", "pull"]},
        }
        self.schemas[base + "Stats"] = {
            "type": "object",
            "properties": {"total": {"type": "integer"}, "additions": {"type": "integer"},
                           "deletions": {"type": "integer"}, "ratio": {"type": "number", "format": "float"}},
        }
        self.schemas[base + "Actor"] = {
            "allOf": [self.ref("SimpleUser"), {"type": "object", "properties": {
                "role": {"type": "string", "enum": ["reader", "writer", "admin"]},
                "permissions": self.ref(base + "Permissions")}}],
        }
        self.schemas[base + "Detail"] = {
            "type": "object",
            "properties": dict({"kind": self.ref(kind),
                                "actors": {"type": "array", "items": self.ref(base + "Actor")},
                                "stats": {"type": "object", "additionalProperties": self.ref(base + "Stats")},
                                "summaries": {"type": "array", "items": self.ref(summary)}},
                               **self.properties(self.random.randint(2, 6), references)),
        }
        self.schemas[base + "Revision"] = {
            "type": "object", "required": ["sha"],
            "properties": {"sha": {"type": "string"}, "author": self.ref(base + "Actor"),
                           "detail": {"allOf": [self.ref(base + "Detail")], "nullable": True},
                           "committed_at": {"type": "string", "format": "date-time"}},
        }
        self.schemas[base + "Full"]["allOf"][1]["properties"]["revisions"] = {
            "type": "array", "items": self.ref(base + "Revision")}
        self.schemas[base + "Full"]["allOf"][1]["properties"]["settings"] = self.ref(base + "Settings")
        return item

    def operations(self, tag, noun, item):
        base = camel(tag) + camel(noun)
        prefix = "/" + tag + "/{owner}/{repo}/" + noun + "s"
        ok = lambda schema: {"description": "OK", "content": {"application/json": {"schema": schema}}}
        errors = {"404": {"$ref": "#/components/responses/not_found"},
                  "403": {"$ref": "#/components/responses/forbidden"}}
        owner = [{"$ref": "#/components/parameters/owner"}, {"$ref": "#/components/parameters/repo"}]
        key = {"name": noun + "_id", "in": "path", "required": True, "schema": {"type": "integer"}}
        body = lambda: {"required": True, "content": {"application/json": {"schema": {
            "type": "object", "required": ["name"],
            "properties": dict({"name": {"type": "string"}}, **self.properties(
                self.random.randint(3, 9), ["SimpleUser", "Visibility", base + "Status"]))}}}}
        op = lambda name: tag + "/" + name.replace("_", "-")
        self.paths[prefix] = {
            "get": {"tags": [tag], "operationId": op("list-" + noun + "s"),
                    "summary": "List " + noun + "s.",
                    "parameters": owner + [{"$ref": "#/components/parameters/per-page"},
                                           {"$ref": "#/components/parameters/page"},
                                           {"$ref": "#/components/parameters/direction"},
                                           {"name": "state", "in": "query",
                                            "schema": {"type": "string", "enum": ["open", "closed", "all"]}},
                                           {"$ref": "#/components/parameters/since"}],
                    "responses": dict({"200": dict(ok({"type": "array", "items": self.ref(item)}),
                                                   headers={"Link": {"$ref": "#/components/headers/link"}}),
                                       "304": {"$ref": "#/components/responses/not_modified"}}, **errors)},
            "post": {"tags": [tag], "operationId": op("create-" + noun),
                     "summary": "Create a " + noun + ".", "parameters": owner,
                     "requestBody": body(),
                     "responses": dict({"201": ok(self.ref(base + "Full")),
                                        "422": {"$ref": "#/components/responses/validation_failed"}},
                                       **errors)},
        }
        self.paths[prefix + "/{" + noun + "_id}"] = {
            "parameters": owner + [key],
            "get": {"tags": [tag], "operationId": op("get-" + noun), "summary": "Get a " + noun + ".",
                    "responses": dict({"200": ok(self.ref(base + "Full"))}, **errors)},
            "patch": {"tags": [tag], "operationId": op("update-" + noun),
                      "summary": "Update a " + noun + ".", "requestBody": body(),
                      "responses": dict({"200": ok(self.ref(base + "Full")),
                                         "422": {"$ref": "#/components/responses/validation_failed"}},
                                        **errors)},
            "delete": {"tags": [tag], "operationId": op("delete-" + noun),
                       "summary": "Delete a " + noun + ".",
                       "responses": dict({"204": {"description": "Deleted"}}, **errors)},
        }
        if self.random.randrange(3) == 0:
            self.paths[prefix + "/{" + noun + "_id}/settings"] = {
                "parameters": owner + [key],
                "put": {"tags": [tag], "operationId": op("set-" + noun + "-settings"),
                        "requestBody": {"content": {"application/json": {
                            "schema": self.ref(base + "Settings")}}},
                        "responses": dict({"200": ok(self.ref(base + "Settings"))}, **errors)},
            }
        if self.random.randrange(3) == 0:
            self.paths[prefix + "/{" + noun + "_id}/rerun"] = {
                "parameters": owner + [key],
                "post": {"tags": [tag], "operationId": op("rerun-" + noun),
                         "requestBody": {"content": {"application/json": {"schema": {
                             "type": "object", "properties": {
                                 "enable_debug_logging": {"type": "boolean", "default": False}}}}}},
                         "responses": {"201": ok({"type": "object", "properties": {
                             "total_count": {"type": "integer"},
                             "runs": {"type": "array", "items": self.ref(base + "Summary")}}}),
                             "403": {"$ref": "#/components/responses/forbidden"}}},
            }

    def search(self, tag, items):
        self.paths["/search/" + tag] = {
            "get": {"tags": [tag], "operationId": tag + "/search",
                    "parameters": [{"name": "q", "in": "query", "required": True, "schema": {"type": "string"}},
                                   {"$ref": "#/components/parameters/per-page"},
                                   {"$ref": "#/components/parameters/page"},
                                   {"name": "order", "in": "query",
                                    "schema": {"type": "string", "enum": ["desc", "asc"], "default": "desc"}}],
                    "responses": {"200": {"description": "OK", "content": {"application/json": {"schema": {
                        "type": "object", "required": ["total_count", "items"],
                        "properties": {"total_count": {"type": "integer"},
                                       "incomplete_results": {"type": "boolean"},
                                       "items": {"type": "array", "items": {"anyOf": [
                                           self.ref(i) for i in items[:3]]}}}}}}},
                        "304": {"$ref": "#/components/responses/not_modified"},
                        "422": {"$ref": "#/components/responses/validation_failed"}}},
        }

    def document(self, tags, resources):
        self.shared()
        earlier = []
        for tag in tags:
            items = []
            for noun in NOUNS[:resources]:
                item = self.resource(tag, noun, earlier)
                self.operations(tag, noun, item)
                items.append(item)
                earlier.append(item)
            self.search(tag, items)
        integer = lambda name, default: {"name": name, "in": "query",
                                         "schema": {"type": "integer", "default": default}}
        return {
            "openapi": "3.0.3",
            "info": {"title": "Large", "version": "1.0.0",
                     "description": "A large synthetic API for measuring build costs."},
            "servers": [{"url": "https://api.example.com"}],
            "security": [{"bearer": []}],
            "tags": [{"name": tag, "description": "Operations on " + tag + "."} for tag in tags],
            "paths": self.paths,
            "components": {
                "securitySchemes": {"bearer": {"type": "http", "scheme": "bearer"}},
                "parameters": {
                    "owner": {"name": "owner", "in": "path", "required": True, "schema": {"type": "string"}},
                    "repo": {"name": "repo", "in": "path", "required": True, "schema": {"type": "string"}},
                    "per-page": integer("per_page", 30), "page": integer("page", 1),
                    "direction": {"name": "direction", "in": "query",
                                  "schema": {"type": "string", "enum": ["asc", "desc"]}},
                    "since": {"name": "since", "in": "query",
                              "schema": {"type": "string", "format": "date-time"}},
                },
                "headers": {"link": {"schema": {"type": "string"}}},
                "responses": {
                    "not_found": {"description": "Not found", "content": {
                        "application/json": {"schema": self.ref("BasicError")}}},
                    "forbidden": {"description": "Forbidden", "content": {
                        "application/json": {"schema": self.ref("BasicError")}}},
                    "validation_failed": {"description": "Validation failed", "content": {
                        "application/json": {"schema": self.ref("ValidationError")}}},
                    "not_modified": {"description": "Not modified"},
                },
                "schemas": self.schemas,
            },
        }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--tags", type=int, default=32)
    parser.add_argument("--resources-per-tag", type=int, default=4)
    parser.add_argument("--seed", type=int, default=21)
    arguments = parser.parse_args()
    builder = Builder(arguments.seed)
    document = builder.document(TAGS[:arguments.tags], arguments.resources_per_tag)
    with open(arguments.output, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=2)
        out.write("\n")
    operations = sum(1 for item in document["paths"].values() for key in item if key != "parameters")
    print(f"{arguments.output}: {len(document['paths'])} paths, {operations} operations, "
          f"{len(document['components']['schemas'])} schemas")


if __name__ == "__main__":
    main()
