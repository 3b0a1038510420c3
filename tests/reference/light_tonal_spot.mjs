// Prints the light tonal-spot scheme (contrast 0) of each seed given on the command line as
// JSON: {"<seed>": {"<role>": "#AARRGGBB", ...}, ...}. Seeds are ARGB numbers (0xFF0B63CE).
// The package's modules import without file extensions, which Node.js will not resolve, so
// the package is bundled in memory first.
import { buildSync } from 'esbuild';
import { fileURLToPath } from 'node:url';

const roles = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'error', 'onError', 'background', 'onBackground', 'surface', 'onSurface',
  'surfaceVariant', 'onSurfaceVariant', 'outline', 'outlineVariant', 'shadow', 'scrim',
  'inverseSurface', 'inverseOnSurface', 'inversePrimary',
];

const bundle = buildSync({
  stdin: {
    contents: "export { Hct, SchemeTonalSpot } from '@material/material-color-utilities';",
    resolveDir: fileURLToPath(new URL('.', import.meta.url)),
  },
  bundle: true,
  format: 'esm',
  platform: 'node',
  write: false,
  logLevel: 'silent',
});
const { Hct, SchemeTonalSpot } = await import(
  'data:text/javascript;base64,' + Buffer.from(bundle.outputFiles[0].contents).toString('base64'));

const hex = (argb) => '#' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

const seeds = process.argv.slice(2);
if (seeds.length === 0) {
  console.error('usage: node light_tonal_spot.mjs SEED...');
  process.exit(2);
}
const result = {};
for (const text of seeds) {
  const seed = Number(text);
  if (!Number.isInteger(seed) || seed < 0 || seed > 0xFFFFFFFF) {
    console.error(`not an ARGB number: ${text}`);
    process.exit(2);
  }
  const scheme = new SchemeTonalSpot(Hct.fromInt(seed), false, 0);
  result[text] = Object.fromEntries(roles.map((role) => [role, hex(scheme[role])]));
}
process.stdout.write(JSON.stringify(result, null, 2) + '\n');
