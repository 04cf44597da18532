// Figures and verdicts the timing benchmarks print alike.
export const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
export const ms = (v: number) => `${v.toFixed(0)} ms`;
export const runs = (values: number[]) => values.map((v) => v.toFixed(0)).join(", ");
export const verdict = (met: boolean) => (met ? "met" : "MISSED");

/** Ends the benchmark: non-zero when a target was missed. */
export function finish(missed: boolean): void {
  if (missed) {
    console.log("TARGET MISSED");
    process.exit(1);
  }
  console.log("targets met");
}
