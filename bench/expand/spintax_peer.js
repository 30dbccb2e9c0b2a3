// Runs the spintax package on one template: parses it once with the package's own parser,
// then generates one variation after another with its own generator for a fixed time.
// Usage: node spintax_peer.js PACKAGE_DIR TEMPLATE_FILE SECONDS
// Prints: "<articles> <utf8-bytes> <seconds>"
'use strict';
const fs = require('fs');
const path = require('path');
const Module = require('module');

const [packageDir, templateFile, secondsText] = process.argv.slice(2);
const file = path.join(packageDir, 'dist', 'index.js');
const source = fs.readFileSync(file, 'utf8');
// The package exports only helpers that parse on every call; its parser and generator are
// module functions. The module's own code is compiled as a normal module (as require does)
// with one line more that hands them out.
const peerModule = new Module(file, module);
peerModule.filename = file;
peerModule._compile(source + '\nmodule.exports.__peer = { parseSpintax, generateRandomVariations };', file);
const { parseSpintax, generateRandomVariations } = peerModule.exports.__peer;

const template = fs.readFileSync(templateFile, 'utf8');
const segments = parseSpintax(template);

// UTF-8 bytes per UTF-16 unit of this template's output, measured outside the timed loop.
let sampleUnits = 0, sampleBytes = 0;
for (let i = 0; i < 200; i++) {
  const v = generateRandomVariations(segments, 1)[0];
  sampleUnits += v.length;
  sampleBytes += Buffer.byteLength(v, 'utf8');
}
const bytesPerUnit = sampleBytes / sampleUnits;

const limitNs = BigInt(Math.round(Number(secondsText) * 1e9));
const start = process.hrtime.bigint();
let articles = 0, units = 0, sink = 0;
for (;;) {
  for (let i = 0; i < 1000; i++) {
    const v = generateRandomVariations(segments, 1)[0];
    units += v.length;
    sink ^= v.charCodeAt(v.length >> 1);
  }
  articles += 1000;
  if (process.hrtime.bigint() - start >= limitNs) break;
}
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(`${articles} ${Math.round(units * bytesPerUnit)} ${seconds} ${sink & 1}`);
