#ifndef VELMORA_GENERATOR_SWAGGER2CONVERTER_H
#define VELMORA_GENERATOR_SWAGGER2CONVERTER_H

namespace Velmora::Generator {

class DocumentSet;

// Reads the Swagger 2.0 description at the root of documents as the OpenAPI
// 3.0 description it stands for, so that the planners see the shapes they
// know. The converted tree is added to the root document, and the parts of
// other files that its references reach get converted counterparts in
// theirs; every converted node keeps the position and the JSON pointer of
// the node it comes from, so that diagnostics name the place in the 2.0
// file. References keep their text: they still resolve in the trees as
// written, to the counterparts of what they find there.
//
// The counterparts, with the sections of the OpenAPI Specification 3.0 they
// become:
// - definitions, root parameters and responses, securityDefinitions:
//   components/schemas, parameters, requestBodies, responses and
//   securitySchemes ("Components Object");
// - host, basePath and schemes: servers, https first; without host, the
//   base path alone, which the generator reads relative to where the
//   description is served; without schemes, a variable `scheme`;
// - a body parameter: the request body, in the media types of consumes
//   (the operation's, else the document's, else application/json);
//   formData parameters: an object body in
//   application/x-www-form-urlencoded, or multipart/form-data when a field
//   is a file or consumes asks for it ("Request Body Object", "Encoding
//   Object");
// - collectionFormat: the style and explode that replace it ("Style
//   Values"); where there is none (tsv; ssv and pipes in a header; every
//   format but multi in a multipart body) the format stays on the node for
//   the planner, which joins the items with its delimiter; in a path, the
//   items go comma-separated;
// - produces: the media types of each response; a response schema of type
//   file: a binary response received as a file, in the media types of
//   produces a file can have, else */*;
// - x-nullable and x-isnullable: nullable; a string discriminator: a
//   Discriminator Object, mapped by x-ms-discriminator-value or
//   x-discriminator-value on the subtypes where they have one, else by
//   schema name; type file: a binary string.
//
// Problems of the 2.0 document (two body parameters, a body beside formData
// parameters, an unknown collectionFormat) are errors; what 3.0 cannot say
// exactly is a warning that names the fallback.
void convertSwagger2(DocumentSet &documents);

} // namespace Velmora::Generator

#endif // VELMORA_GENERATOR_SWAGGER2CONVERTER_H
