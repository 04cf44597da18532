// "关于": the product, its version and platform, updates and the third-party licences.
import { ChevronRight, Sailboat } from "lucide-react";
import { platform } from "../app/platform";
import { UpdateRow } from "../app/update/UpdateRow";
import packageInfo from "../package.json";

export function AboutTab({ onShowLicenses }: { onShowLicenses: () => void }) {
  return (
    <div className="settings-tab about-tab">
      <div className="about-product">
        <div className="about-logo">
          <Sailboat size={30} strokeWidth={1.6} />
        </div>
        <div className="about-name">青帆</div>
        <div className="about-version">
          版本 {packageInfo.version} · {platform.flags.osName}
        </div>
      </div>
      <div className="about-rows">
        <UpdateRow />
        <button type="button" className="about-row" onClick={onShowLicenses}>
          <span>第三方许可证</span>
          <ChevronRight size={14} />
        </button>
      </div>
    </div>
  );
}
