// A reporter that ends the run with each test file's time, slowest first, so that a slow
// file shows where the interface stage's time goes.
import type { Reporter, TestModule } from 'vitest/node';

export default class FileTimes implements Reporter {
  onTestRunEnd(testModules: ReadonlyArray<TestModule>): void {
    const rows = testModules
      .map((module) => ({ file: module.relativeModuleId, seconds: module.diagnostic().duration / 1000 }))
      .sort((a, b) => b.seconds - a.seconds);
    const total = rows.reduce((sum, row) => sum + row.seconds, 0);
    const lines = rows.map((row) => `${row.seconds.toFixed(1).padStart(8)} s  ${row.file}`);
    process.stdout.write(
      `\nTime per test file (tests and hooks), slowest first:\n${lines.join('\n')}\n${total.toFixed(1).padStart(8)} s  in all\n`,
    );
  }
}
