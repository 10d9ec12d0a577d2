// Prints the record messages of a FIT file as the format's public SDK decodes
// them, one JSON object per line: {"t": FIT timestamp or null, "lat", "lon"
// (semicircles or null), "alt" (metres or null)}. The first line says whether
// the file passed the SDK's integrity check.
import { readFileSync } from "node:fs";
import { Decoder, Stream } from "@garmin/fitsdk";

const bytes = readFileSync(process.argv[2]);
const stream = Stream.fromBuffer(bytes);
const decoder = new Decoder(stream);
const integrity = decoder.isFIT() && decoder.checkIntegrity();
console.log(JSON.stringify({ integrity }));
if (integrity) {
    const { messages, errors } = decoder.read({
        convertDateTimesToDates: false,
        applyScaleAndOffset: true,
        expandComponents: true,
    });
    for (const r of messages.recordMesgs ?? []) {
        const alt = r.altitude ?? r.enhancedAltitude;
        console.log(JSON.stringify({
            t: r.timestamp ?? null,
            lat: r.positionLat ?? null,
            lon: r.positionLong ?? null,
            alt: alt ?? null,
        }));
    }
    if (errors.length > 0)
        console.log(JSON.stringify({ errors: errors.map(String) }));
}
